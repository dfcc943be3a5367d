// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/check/literal_scan.h"
#include "core/check/scan_bytes.h"
#include "core/check/scan_rules.h"
#include "core/hint/lexer.h"
#include "core/text/position_tracker.h"

namespace mirutona::hint {

// The braces of one line that count, by their places in it.
struct LineBraces {
    const char* base = nullptr;
    std::vector<std::pair<std::size_t, char>> braces;

    void open(std::int64_t, const char* at) { braces.push_back({static_cast<std::size_t>(at - base), '{'}); }
    bool close(std::int64_t, const char* at)
    {
        braces.push_back({static_cast<std::size_t>(at - base), '}'});
        return true; // the finder follows the whole text
    }
};

// What the finder needs to know of one line, from its text alone.
struct LineFacts {
    std::int64_t number = 0;
    bool code = false;          // a line of code that indentation speaks for
    bool text = false;          // holds more than blanks and comments (code, a preprocessor line, a literal)
    bool directive = false;     // a preprocessor line, or a further line of one
    bool continued = false;     // goes on with a statement begun above
    bool in_parens = false;     // begins inside parentheses or brackets
    bool label = false;
    bool flat = false;          // may open a block whose lines keep its indentation (namespace, extern)
    bool leading_close = false; // its first character is a '}' that counts
    bool ends_open = false;     // ends a statement that a block may follow ("if (…)", "else", a head)
    bool after_condition = false; // follows "#if…", "#else" or "#elif" directly
    bool follows_if = false;      // an "else" that may belong to an "if" without braces above
    bool macro = false;           // a macro alone on the line
    bool flat_head = false;       // says "namespace" or "extern" itself
    bool bare_close = false;      // "}" alone
    bool bare_open = false;       // "{" alone
    bool control = false;         // begins with "if", "for", "while", "switch", "do" or "else" (after a '}' too)
    bool takes_open = true;       // a '{' may follow its end (not "@Override", "a &&")
    bool starts_word = false;     // its code begins with a name or a number
    bool declares = false;        // declares a parameter of the old-style head above ("int a;")
    char condition = '\0';        // '#' for "#if", "#ifdef", "#ifndef"; 'e' for "#elif…", 'E' for "#else", '/' for "#endif"
    std::int64_t braces_after_code = 0; // braces that count up to the end of the line of code above
    std::uint64_t name = 0;       // of the namespace a line of its head names ("extern" for extern "C")
    std::array<std::uint64_t, 6> said{}; // words of a comment after a leading '}' ("// namespace a"), or of a comment alone that names a namespace
    int indent = 0;
    int lead = 0;               // blanks before its first character
    char lead_kind = '\0';      // ' ' spaces only, '\t' tabs only, '+' both, '\0' none
    int opener = 0;             // the indentation a block opened on this line answers to
    std::size_t first = 0;      // bytes of its code
    std::size_t end = 0;
    std::int64_t braces_before = 0; // braces that count before the line
    std::int64_t braces_after = 0;
    const std::vector<std::pair<std::size_t, char>>* braces = nullptr;
    const std::vector<char>* marks = nullptr; // Mark of each byte
};

// Whether the block a line opens is an extern "C" (a flat block named "extern").
bool opens_linkage(const LineFacts& f);

// Turns lines into their facts.
class LineReader {
public:
    explicit LineReader(const ScanRules& rules)
        : literals_(rules.literals)
        , window_(sink_)
        , literal_(sink_, rules.language)
        , lexer_(rules.language == Language::java)
    {
    }

    // False for a line beyond what the finder reads.
    bool read(std::string_view text, LineFacts& f);
    // The columns a tab counts to (8 unless the text tells otherwise).
    void tab_width(int width) { tab_ = width; }

private:
    // Keeps the words of the comments from `from` on in f.said; returns how many there are.
    std::size_t say(std::string_view text, std::size_t from, LineFacts& f) const;

    bool literals_;
    int tab_ = 8;
    LineBraces sink_;
    scan::WindowScanner<LineBraces> window_;
    scan::LiteralScanner<LineBraces> literal_;
    Lexer lexer_;
    std::string buffer_;
    std::vector<char> marks_;
    std::int64_t number_ = 0;
    std::int64_t braces_ = 0;
    int parens_ = 0;
    bool open_ = false;     // the last line of code ended open
    bool comma_ = false;    // or with a ','
    bool old_head_ = false; // it was an old-style function's head, or one of its parameters' declarations

    bool in_macro_ = false; // a preprocessor line goes on
    int statement_indent_ = 0;
    bool statement_flat_ = false;
    std::uint64_t statement_name_ = 0;
    std::int64_t braces_after_code_ = 0;
    bool condition_ = false; // the last line of code or preprocessor was "#if…", "#else" or "#elif"
};

} // namespace mirutona::hint
