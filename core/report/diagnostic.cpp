// SPDX-License-Identifier: MIT
// A problem the checker reports, and its text.
#include "core/report/diagnostic.h"

#include "core/report/report.h"
#include "core/text/bidi.h"

namespace mirutona {

Diagnostic Diagnostic::at(Kind kind, std::int64_t line, const TextPosition& pos, char brace)
{
    Diagnostic d{kind, line, pos.column, pos.character, brace, {}};
    d.byte = pos.byte;
    return d;
}

std::string diagnostic_text(const Diagnostic& d)
{
    switch (d.kind) {
    case Diagnostic::Kind::unmatched_close:
        return unmatched_close_text(d.line);
    case Diagnostic::Kind::unclosed:
        return unclosed_text(d.line, d.brace);
    case Diagnostic::Kind::lost_brace:
        return hint_text(BraceHint{d.brace, d.line, d.spot, {}});
    case Diagnostic::Kind::extra_brace:
        return hint_text(BraceHint{d.brace, d.line, d.spot, {}, HintKind::extra});
    case Diagnostic::Kind::conditional_braces:
        return hint_text(BraceHint{d.brace, d.line, d.spot, {}, HintKind::conditional, d.last_line});
    case Diagnostic::Kind::brace_in_literal:
        return hint_text(BraceHint{d.brace, d.line, d.spot, {}, HintKind::literal});
    case Diagnostic::Kind::fullwidth_brace:
        return std::to_string(d.line) + "行目の" + (d.brace == '{' ? "｛" : "｝") + "は全角です";
    case Diagnostic::Kind::fullwidth_space:
        return std::to_string(d.line) + "行目のインデントに全角スペースがあります";
    case Diagnostic::Kind::bidi_control:
        break;
    }
    std::string names;
    for (const char32_t c : d.chars) names += (names.empty() ? "" : "、") + code_point_name(c);
    return std::to_string(d.line) + "行目に表示順を変える制御文字 " + names + " があります";
}

Diagnostic::Kind note_kind(HintKind kind)
{
    switch (kind) {
    case HintKind::extra:
        return Diagnostic::Kind::extra_brace;
    case HintKind::conditional:
        return Diagnostic::Kind::conditional_braces;
    case HintKind::literal:
        return Diagnostic::Kind::brace_in_literal;
    case HintKind::lost:
        break;
    }
    return Diagnostic::Kind::lost_brace;
}

} // namespace mirutona
