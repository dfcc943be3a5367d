// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/hint/brace_hint.h"
#include "core/check/brace_scan.h"
#include "core/files/file_read.h"
#include "core/check/literal_scan.h"
#include "core/output_sink.h"
#include "core/text/position_tracker.h"
#include "core/result.h"
#include "core/check/scan_rules.h"
#include "core/text/text_format.h"

namespace mirutona {

// A source file checked in passes over its bytes, each in pieces of a fixed
// size: memory stays small whatever the file's size, its lines' lengths or
// its number of braces. Line numbers and columns are 64-bit.

// Bytes read at a time; tests use small pieces to meet every boundary.
inline constexpr std::size_t default_piece_size = std::size_t{1} << 18;

// How a file's text is read: as the window reads it (see decode_bytes).
struct SourceEncoding {
    TextFormat format;
    bool ascii = false;           // every byte below 0x80
    std::uint64_t text_start = 0; // 3 after a UTF-8 byte order mark
};

struct BracePlace {
    std::int64_t line;
    std::uint64_t offset; // in the file
};

// What one pass over a file finds: enough to say whether it balances, and
// for a second pass to report where it does not.
struct SourceSummary {
    ScanRules rules;
    SourceEncoding encoding;
    std::int64_t lines = 0;
    TextBalance balance;
    std::uint64_t stop_offset = 0; // the '}' that stopped the scan, in the file
    bool bidi = false;             // some bidi control character is in the text
    bool fullwidth = false;        // a full-width look-alike may be in the text (see fullwidth.h); report_problems tells
    // Where the open braces are, when they were few enough to keep.
    std::optional<std::vector<BracePlace>> open_places;
};

// Reads the file from its start (twice when it turns out to be code page 932).
Result<SourceSummary, ReadError> summarize_source(int fd, const ScanRules& rules = {},
                                                  std::size_t piece_size = default_piece_size);

struct Diagnostic {
    enum class Kind {
        unmatched_close, // the '}' that stopped the scan
        unclosed,        // a brace left without partner
        bidi_control,    // a line holding bidi control characters: a warning
        lost_brace,      // where a brace was probably lost, judged from indentation: a note
        fullwidth_brace, // ｛ or ｝ outside comments (and literals, when they are read): a warning
        fullwidth_space, // a line whose indentation holds an ideographic space U+3000: a warning
    };
    Kind kind;
    std::int64_t line = 0;
    std::int64_t column = 0;    // of the brace, of the first bidi control character or of the character: display columns
    std::int64_t character = 0; // the same in characters (Unicode code points), from 1
    char brace = '\0';       // fullwidth_brace: the ASCII brace it looks like
    std::u32string chars;    // bidi_control: each character found on the line, once, in order; fullwidth_*: the character
    std::int64_t byte = 0;   // the same in bytes of the line as UTF-8, from 1
    HintSpot spot = HintSpot::line_start; // lost_brace: where on the line

    static Diagnostic at(Kind kind, std::int64_t line, const TextPosition& pos, char brace);
};

// "5行目の}に対応する{がありません", "5行目の{が閉じられていません",
// "5行目に表示順を変える制御文字 U+202E があります",
// "5行目の前に}が抜けているようです（インデントから見た推測）", "5行目の｝は全角です",
// "5行目のインデントに全角スペースがあります".
std::string diagnostic_text(const Diagnostic& d);

// Reports what summarize_source found, with positions, one diagnostic per
// brace: first the '}' that stopped the scan, then in line order every '{'
// left open and every line with bidi control characters, every full-width
// brace outside comments and every line indented with ideographic spaces, a
// line's braces before its warnings; last, for a text that does not balance, where a brace
// was probably lost, if its indentation tells (see brace_hint.h). Nothing for
// a balanced text without such characters. Full-width characters inside
// comments (and, when they are read, literals) are no concern of a compiler's.
// (The window's report also lists the stopping '}' among the braces left
// open; a diagnostic names each brace once.)
Result<bool, ReadError> report_problems(int fd, const SourceSummary& summary,
                                        const std::function<void(const Diagnostic&)>& emit,
                                        std::size_t piece_size = default_piece_size);

// The CSV of the file as the window exports it (UTF-8): line number, brace
// summary, line; `prefix` before every record. Never holds the text; about 8
// bytes per brace. Returns whether the braces balance.
Result<bool, ReadError> write_csv(int fd, OutputSink& out, const ScanRules& rules = {}, std::string_view prefix = {},
                                  std::size_t piece_size = default_piece_size);

} // namespace mirutona
