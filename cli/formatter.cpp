// SPDX-License-Identifier: MIT
#include "formatter.h"

namespace mirutona {

const char* kind_name(Diagnostic::Kind kind)
{
    switch (kind) {
    case Diagnostic::Kind::unmatched_close:
        return "unmatched-closing-brace";
    case Diagnostic::Kind::unclosed:
        return "unclosed-brace";
    case Diagnostic::Kind::lost_brace:
        return "lost-brace";
    case Diagnostic::Kind::fullwidth_brace:
        return "fullwidth-brace";
    case Diagnostic::Kind::fullwidth_space:
        return "fullwidth-space";
    case Diagnostic::Kind::extra_brace:
        return "extra-brace";
    case Diagnostic::Kind::conditional_braces:
        return "conditional-braces";
    case Diagnostic::Kind::brace_in_literal:
        return "brace-in-literal";
    case Diagnostic::Kind::bidi_control:
        break;
    }
    return "bidi-control-character";
}

const char* severity_name(Diagnostic::Kind kind)
{
    switch (kind) {
    case Diagnostic::Kind::bidi_control:
    case Diagnostic::Kind::fullwidth_brace:
    case Diagnostic::Kind::fullwidth_space:
        return "warning";
    case Diagnostic::Kind::lost_brace:
    case Diagnostic::Kind::extra_brace:
    case Diagnostic::Kind::conditional_braces:
    case Diagnostic::Kind::brace_in_literal:
        return "note";
    default:
        return "error";
    }
}

std::int64_t column_in(const Diagnostic& d, ColumnUnit unit) { return unit == ColumnUnit::byte ? d.byte : d.column; }

const char* encoding_name(const SourceEncoding& e)
{
    if (e.ascii) return "ascii";
    if (e.format.encoding == Encoding::cp932) return "shift_jis";
    return e.format.bom ? "utf-8-bom" : "utf-8";
}

} // namespace mirutona
