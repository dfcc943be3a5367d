// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/hint/brace_fix.h"
#include "core/hint/brace_hint.h"
#include "core/text/position_tracker.h"

namespace mirutona {

struct Diagnostic {
    enum class Kind {
        unmatched_close, // the '}' that stopped the scan
        unclosed,        // a brace left without partner
        bidi_control,    // a line holding bidi control characters: a warning
        lost_brace,      // where a brace was probably lost, judged from indentation: a note
        fullwidth_brace, // ｛ or ｝ outside comments (and literals, when they are read): a warning
        fullwidth_space, // a line whose indentation holds an ideographic space U+3000: a warning
        extra_brace,     // a '}' that seems one too many, judged the same way as lost_brace: a note
        conditional_braces, // "#if" branches whose braces differ make up the imbalance: a note
        brace_in_literal,   // braces inside a literal make up the imbalance (the window's rules): a note
    };
    Kind kind;
    std::int64_t line = 0;
    std::int64_t column = 0;    // of the brace, of the first bidi control character or of the character: display columns
    std::int64_t character = 0; // the same in characters (Unicode code points), from 1
    char brace = '\0';       // fullwidth_brace: the ASCII brace it looks like
    std::u32string chars;    // bidi_control: each character found on the line, once, in order; fullwidth_*: the character
    std::int64_t byte = 0;   // the same in bytes of the line as UTF-8, from 1
    HintSpot spot = HintSpot::line_start; // lost_brace: where on the line
    std::int64_t last_line = 0; // conditional_braces: the "#endif" line
    std::optional<BraceFix> fix = std::nullopt; // a note's: the change that puts the brace back

    static Diagnostic at(Kind kind, std::int64_t line, const TextPosition& pos, char brace);
};

// The kind of diagnostic a note of that kind is.
Diagnostic::Kind note_kind(HintKind kind);

// "5行目の}に対応する{がありません", "5行目の{が閉じられていません",
// "5行目に表示順を変える制御文字 U+202E があります",
// "5行目の前に}が抜けているようです（インデントから見た推測）" and the note's other
// forms (report.h), "5行目の｝は全角です",
// "5行目のインデントに全角スペースがあります".
std::string diagnostic_text(const Diagnostic& d);

} // namespace mirutona
