// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/hint/brace_hint.h"
#include "core/check/brace_scan.h"

namespace mirutona {

inline constexpr const char* balanced_text = "{}の数は合ってます。";

// "N行目の}に対応する{がありません": the '}' on line N that stopped the scan.
std::string unmatched_close_text(std::int64_t line);
// "N行目の{が閉じられていません": a brace left without partner.
std::string unclosed_text(std::int64_t line, char brace);

// "N行目の前に}が抜けているようです（インデントから見た推測）": where a brace was
// probably lost (see brace_hint.h); "N行目の}は余分のようです（インデントから見た推測）",
// "N行目からM行目の#if/#elseの枝で{}の数が違います（コンパイラには片方しか見えません）",
// "N行目の文字列の中の{が数に入っています"; "N行目の｝は全角です。半角の}なら数が合います":
// where the brace is there, written full-width (see fullwidth_hint.h).
std::string hint_text(const BraceHint& hint);

struct ReportEntry {
    int line; // the line the text begins with; 0 for the balanced text
    std::string text;
};

// The report of a check: one entry per problem in order, or the balanced text alone.
std::vector<ReportEntry> report(const Balance& balance);
// The same one entry at a time, for a report of a million lines.
std::size_t report_size(const Balance& balance);
ReportEntry report_entry(const Balance& balance, std::size_t i); // i < report_size

// The lines that hold an unbalanced brace, ascending, each once.
std::vector<int> problem_lines(const Balance& balance);

} // namespace mirutona
