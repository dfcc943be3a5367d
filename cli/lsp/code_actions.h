// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lsp/diagnostics.h"

namespace mirutona::lsp {

// The edit that puts right what a note explains, in the text's own terms.
struct NoteFix {
    std::int64_t line = 0; // from 1
    std::int64_t byte = 0; // from 1, in bytes of the line (as the checker's byte column)
    std::string remove;    // the text that stands there and goes
    std::string insert;    // what takes its place
};

// The fix of one note of a text checked under `rules`; none for a note that
// has none.
using FixFinder = std::function<std::optional<NoteFix>(const Diagnostic& note, std::string_view text, const ScanRules& rules)>;

// The checker's fix of a note (the core's, see core/hint/brace_fix.h), with
// what it takes away read from the text.
std::optional<NoteFix> checker_fix(const Diagnostic& note, std::string_view text, const ScanRules& rules);

// A diagnostic the client lists in a code action request's context.
struct ListedDiagnostic {
    std::string code;
    Range range;
};

// The code actions for a range of a checked document: for each note with a
// fix whose line the range touches or that the client lists, a preferred
// quickfix with the edit. A fix that does not fit the text (what it removes
// is not there) is not offered. A JSON array.
std::string code_actions_json(const CheckedText& checked, const Document& doc, const std::string& uri, PositionEncoding e,
                              const ScanRules& rules, const FixFinder& find_fix, const Range& range,
                              const std::vector<ListedDiagnostic>& listed);

} // namespace mirutona::lsp
