// SPDX-License-Identifier: MIT
#pragma once

// The brace scan that reads comments and literals as C and Java compilers do:
// braces inside "…", '…', Java text blocks """…""" and comments do not count;
// // and /* */ are real comments; in C a backslash before a line break
// continues the line (gcc's way: spaces may stand between them). A literal
// that a line break ends unclosed ends there. In Java, Unicode escapes
// (\u007B, \uuu000A) are read as the characters they stand for before
// anything else, as javac does: a '\' starts one only after an even number of
// '\'s, and what one stands for starts none. The sink is the one of the
// window's scan (see scan_bytes.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace mirutona {

enum class Language { c, java };

namespace scan {

template <class Sink>
class LiteralScanner {
public:
    LiteralScanner(Sink& sink, Language language, std::int64_t first_line = 1)
        : sink_(sink)
        , java_(language == Language::java)
        , line_(first_line)
    {
    }

    // Goes on from where `other` is, into another sink.
    template <class OtherSink>
    LiteralScanner(Sink& sink, const LiteralScanner<OtherSink>& other)
        : sink_(sink)
        , java_(other.java_)
        , line_(other.line_)
        , state_(static_cast<State>(static_cast<int>(other.state_)))
        , literal_(static_cast<State>(static_cast<int>(other.literal_)))
        , quotes_(other.quotes_)
        , number_(other.number_)
        , prev_ident_(other.prev_ident_)
        , after_cr_(other.after_cr_)
        , stopped_(other.stopped_)
        , unicode_(static_cast<Unicode>(static_cast<int>(other.unicode_)))
        , raw_backslashes_(other.raw_backslashes_)
        , us_(other.us_)
        , digits_(other.digits_)
        , value_(other.value_)
        , escape_at_(other.escape_at_)
        , escape_here_(other.escape_here_)
    {
        std::copy(std::begin(other.held_), std::end(other.held_), std::begin(held_));
    }

    // p[0, n) are new; what follows them is not looked at (the states carry over).
    bool feed(const char* p, std::size_t n, std::size_t /*avail*/, char /*before*/)
    {
        if (stopped_) return false;
        escape_here_ = false; // an escape held from before started in another piece
        for (std::size_t i = 0; i < n; ++i) {
            if (!(java_ ? unescape(p[i], p + i) : step(p[i], p + i))) {
                stopped_ = true;
                stop_at_ = p + i;
                return false;
            }
        }
        return true;
    }
    bool stopped() const { return stopped_; }
    void halt() { stopped_ = true; } // its sink took a brace without partner elsewhere
    const char* stop_at() const { return stop_at_; } // the '}' it stopped at
    std::int64_t line() const { return line_; }

private:
    enum class State {
        code,
        slash,         // a '/' in code: a comment may start
        line_comment,
        line_splice,   // a '\' in a line comment, then maybe spaces
        block_comment,
        block_star,    // a '*' in a block comment
        string,        // "…"
        character,     // '…'
        escape,        // a '\' in a literal
        escape_space,  // a '\' and spaces in a literal: a line break continues it
        quote1,        // one '"' in code
        quote2,        // "" in code
        text_block,    // Java """…"""
        block_escape,  // a '\' in a text block
        block_quotes,  // '"'s in a text block; quotes_ counts them
    };

    // Java's Unicode escapes: \ u+ and four hex digits.
    enum class Unicode { none, backslash, us, digits };

    static int hex_value(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads one byte of Java source: an escape is held until it is whole,
    // then read as its character at the place of its '\'.
    bool unescape(char c, const char* at)
    {
        switch (unicode_) {
        case Unicode::none:
            if (c == '\\' && raw_backslashes_ % 2 == 0) {
                unicode_ = Unicode::backslash;
                escape_at_ = at;
                escape_here_ = true;
                ++raw_backslashes_;
                return true;
            }
            raw_backslashes_ = c == '\\' ? raw_backslashes_ + 1 : 0;
            return step(c, at);
        case Unicode::backslash:
            if (c == 'u') {
                unicode_ = Unicode::us;
                us_ = 1;
                return true;
            }
            unicode_ = Unicode::none;
            return step('\\', escape_here_ ? escape_at_ : nullptr) && unescape(c, at);
        case Unicode::us:
            if (c == 'u') {
                ++us_;
                return true;
            }
            if (hex_value(c) >= 0) {
                unicode_ = Unicode::digits;
                digits_ = 0;
                value_ = 0;
                return unescape(c, at);
            }
            return replay() && unescape(c, at);
        case Unicode::digits:
            if (hex_value(c) < 0) return replay() && unescape(c, at);
            held_[digits_++] = c;
            value_ = value_ * 16 + static_cast<std::uint32_t>(hex_value(c));
            if (digits_ < 4) return true;
            unicode_ = Unicode::none;
            raw_backslashes_ = 0;
            // What it stands for: ASCII as itself, anything else as a letter;
            // at its '\\', unless that is in a piece gone by (pieces are cut
            // before escapes, so only one of more than sixty bytes can be split).
            return step(value_ < 0x80 ? static_cast<char>(value_) : 'a', escape_here_ ? escape_at_ : at, false);
        }
        return true;
    }

    // A '\' and 'u's that make no escape: read as they are.
    bool replay()
    {
        unicode_ = Unicode::none;
        raw_backslashes_ = 0;
        const char* at = escape_here_ ? escape_at_ : nullptr; // a '\\' or a letter is no brace: the place is never told
        if (!step('\\', at)) return false;
        for (std::size_t k = 0; k < us_; ++k) step('u', at);
        for (int k = 0; k < digits_; ++k) step(held_[k], at);
        digits_ = 0;
        return true;
    }

    static bool ident(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    }

    // Handles one character; false when a '}' found no partner. A line break
    // that an escape stands for ends what a line break ends, but starts no line.
    bool step(char c, const char* at, bool physical = true)
    {
        if (physical) {
            if (c == '\n' && after_cr_) { // the LF of a CR LF: the line was counted
                after_cr_ = false;
                return true;
            }
            after_cr_ = c == '\r';
        }
        const bool brk = c == '\n' || c == '\r';
        if (brk && physical) ++line_;
        while (true) {
            switch (state_) {
            case State::code:
                if (brk) {
                    number_ = false;
                    prev_ident_ = false;
                    return true;
                }
                return code(c, at);
            case State::slash:
                if (c == '/') state_ = State::line_comment;
                else if (c == '*') state_ = State::block_comment;
                else {
                    state_ = State::code;
                    continue; // the byte after a lone '/' is code
                }
                return true;
            case State::line_comment:
                if (brk) state_ = State::code;
                else if (c == '\\' && !java_) state_ = State::line_splice;
                return true;
            case State::line_splice:
                // A line break continues the comment on the next line; spaces and
                // further backslashes keep waiting for one; anything else does not.
                if (brk || (c != ' ' && c != '\t' && c != '\\')) state_ = State::line_comment;
                return true;
            case State::block_comment:
                if (c == '*') state_ = State::block_star;
                return true;
            case State::block_star:
                if (c == '/') state_ = State::code;
                else if (c != '*') state_ = State::block_comment;
                return true;
            case State::string:
            case State::character:
                if (brk) state_ = State::code; // unclosed: ends with its line
                else if (c == '\\') {
                    literal_ = state_;
                    state_ = State::escape;
                } else if (c == (state_ == State::string ? '"' : '\'')) state_ = State::code;
                return true;
            case State::escape:
                // The escaped byte is taken whatever it is; in C a line break after
                // the backslash continues the literal on the next line.
                if (brk && java_) state_ = State::code;
                else if ((c == ' ' || c == '\t') && !java_) state_ = State::escape_space;
                else state_ = literal_;
                return true;
            case State::escape_space:
                if (brk) state_ = literal_;
                else if (c != ' ' && c != '\t') {
                    state_ = literal_;
                    continue; // the backslash escaped a space; this byte is the literal's
                }
                return true;
            case State::quote1:
                if (c == '"') {
                    state_ = State::quote2;
                    return true;
                }
                state_ = State::string;
                continue;
            case State::quote2:
                if (c == '"') { // Java: a text block; C: "" then a new string
                    state_ = java_ ? State::text_block : State::string;
                    return true;
                }
                state_ = State::code; // the empty string ""
                continue;
            case State::text_block:
                if (c == '\\') state_ = State::block_escape;
                else if (c == '"') {
                    quotes_ = 1;
                    state_ = State::block_quotes;
                }
                return true;
            case State::block_escape:
                state_ = State::text_block;
                return true;
            case State::block_quotes:
                if (c == '"') {
                    if (++quotes_ == 3) state_ = State::code;
                    return true;
                }
                state_ = State::text_block;
                continue;
            }
        }
    }

    bool code(char c, const char* at)
    {
        switch (c) {
        case '{':
            number_ = false;
            prev_ident_ = false;
            sink_.open(line_, at);
            return true;
        case '}':
            number_ = false;
            prev_ident_ = false;
            return sink_.close(line_, at);
        case '/':
            state_ = State::slash;
            break;
        case '"':
            state_ = State::quote1;
            break;
        case '\'':
            // A digit separator (1'000) inside a number; else a character literal.
            if (!number_) state_ = State::character;
            return true;
        default:
            if (c >= '0' && c <= '9' && !prev_ident_) number_ = true;
            else if (!ident(c)) number_ = false;
            prev_ident_ = ident(c);
            return true;
        }
        number_ = false;
        prev_ident_ = false;
        return true;
    }

    template <class>
    friend class LiteralScanner;

    Sink& sink_;
    bool java_;
    std::int64_t line_;
    State state_ = State::code;
    State literal_ = State::string; // the literal an escape belongs to
    int quotes_ = 0;
    bool number_ = false;     // inside a number in code
    bool prev_ident_ = false; // the byte before was part of a name or number
    bool after_cr_ = false; // the byte before was a CR
    bool stopped_ = false;
    const char* stop_at_ = nullptr;
    Unicode unicode_ = Unicode::none;
    std::size_t raw_backslashes_ = 0; // '\'s just before, as written
    std::size_t us_ = 0;
    int digits_ = 0;
    std::uint32_t value_ = 0;
    char held_[4] = {};
    const char* escape_at_ = nullptr;
    bool escape_here_ = false; // escape_at_ is in the piece being fed
};

} // namespace scan
} // namespace mirutona
