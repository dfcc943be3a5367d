// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lsp/document.h"
#include "core/report/source_check.h"

namespace mirutona::lsp {

// What the checker says of a document's text.
struct CheckedText {
    std::vector<Diagnostic> problems;
    std::optional<std::string> trouble; // the text could not be checked: why
    bool bom = false;                   // the text starts with U+FEFF, which the checker's columns leave out
};

// Checks texts in memory exactly as the checker checks standard input,
// through one file in memory that it keeps for every check.
class TextChecker {
public:
    TextChecker() = default;
    TextChecker(const TextChecker&) = delete;
    TextChecker& operator=(const TextChecker&) = delete;
    ~TextChecker();

    CheckedText check(std::string_view text, const ScanRules& rules);

private:
    int fd_ = -1;
};

struct Range {
    Position start;
    Position end;
};

// Where a problem is in the document: its character (the brace, the first
// bidi control character, the place of a note), or the line break where
// nothing follows on the line (empty at the end of the text). Asked in the order of the problems, it reads
// each line once.
class ProblemPlaces {
public:
    ProblemPlaces(const Document& doc, PositionEncoding e, bool bom) : doc_(doc), encoding_(e), bom_(bom) {}
    // A line and byte of the checker's (from 1) as a byte offset in the line.
    std::size_t byte_in_line(std::int64_t line, std::int64_t byte) const;
    Position at(std::int64_t line, std::int64_t byte);
    Range range_of(const Diagnostic& d);

private:
    const Document& doc_;
    PositionEncoding encoding_;
    bool bom_;
    std::size_t line_ = ~std::size_t{0}; // the last position asked for, to go on from
    std::size_t byte_ = 0;
    std::int64_t units_ = 0;
};

// The diagnostics of a document as the protocol's JSON array: errors,
// warnings for bidi control characters, the note as information; source
// "mirutona", code the kind as the checker's JSON names it; each error points
// at the note and the note at the errors it explains.
std::string diagnostics_json(const CheckedText& checked, const Document& doc, const std::string& uri, PositionEncoding e);

void append_range(std::string& out, const Range& r);

// The code of the diagnostic that says a text was not checked.
inline constexpr const char* not_checked_code = "not-checked";

} // namespace mirutona::lsp
