// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/check/scan_rules.h"
#include "core/hint/hint_input.h"

namespace mirutona::hint {

// The text of a line as the fix reads it.
bool is_blank(char c);
bool is_word(char c);
std::string_view leading_blanks(std::string_view s);
bool all_blank(std::string_view s);
std::string_view first_word(std::string_view code);
// A line that goes on from a block's '}' ("else", "catch (…)", "finally",
// "while (…);" of a do).
bool follows_close(std::string_view code);
// The word of a preprocessor line ("endif" of "#  endif /* a */"); empty for any other line.
std::string_view directive_word(std::string_view line);
bool is_cplusplus_if(std::string_view line);
bool is_endif(std::string_view line);
bool ends_condition(std::string_view word); // a directive's word: "endif", "else", "elif…"

// What one reading of the text tells about the note's place.
struct Seen {
    std::int64_t target = 0; // the line the note names
    std::int64_t lines = 0;

    std::vector<std::string> open; // the indentation each open block answers to
    std::string statement;         // the indentation of the statement the last line of code belongs to

    // At the target line, before it.
    bool reached = false;
    std::string closing;    // the indentation of the block a '}' there would close
    std::string statement_at; // and of the statement the target line belongs to
    std::string line;        // the target line
    std::string prev;        // the line before it
    bool line_code = false;
    std::size_t line_first = 0;
    std::size_t line_end = 0;
    std::string next;       // the line after it
    bool has_next = false;
    std::string after_next;
    bool has_after_next = false;
    std::vector<std::string> following; // the lines after the target, a few

    // The last line before the target that a '}' would follow (code, a
    // preprocessor line, or a comment deeper than the block's opener) and the
    // lines after it up to the target.
    std::int64_t last = 0;
    std::string last_text;
    std::size_t last_end = 0; // after its code; its length when it has none
    bool last_opens = false;  // it has more '{' than '}'
    std::string last_statement;
    std::int64_t braces_since_last = 0;
    std::vector<std::string> after_last; // at most two
    // When the target line is not code: the last "#endif" of a condition
    // inside the block at or after it, with only blank lines between
    // ("#endif", "}"), and the blank lines after that one.
    std::int64_t past_last = 0;
    std::size_t past_last_size = 0;
    std::vector<std::string> past_after; // at most two

    // At the end of the text.
    std::string closing_at_end;
    std::int64_t extern_c_at_end = 0; // the line of the innermost block open at the end, when an extern "C" opened it
    bool code_after_target = false;
    // The last line just after "#ifdef __cplusplus" that is empty or "#endif",
    // where an extern "C" kept for C++ only closes.
    std::int64_t cplusplus_close = 0;
    bool cplusplus_blank = false;

    // Habits of the file, apart for blocks at the left margin (functions,
    // classes) and blocks inside them.
    int alone_open[2] = {};  // lines that are "{" alone
    int spaced_open[2] = {}; // lines of code ending " {"
    int tight_open[2] = {};  // lines of code ending "x{"
    int tight_follow = 0; // "}else"
    int spaced_follow = 0; // "} else"
    int alone_follow = 0; // "else" after a line "}" alone
    bool last_was_alone_close = false;
    // A '}' at the margin, then "#endif" or "#else": next to it, or after an empty line.
    int close_then_condition = 0;
    int close_blank_condition = 0;
};

// Reads the text once for what the fix of a note at line `target` (0: after
// the last line) needs to know; lines up to `only_after` are not taken as the
// line a '}' follows.
Seen read_seen(const ScanRules& rules, const ReadHintLines& read, std::int64_t target, std::int64_t only_after);

} // namespace mirutona::hint
