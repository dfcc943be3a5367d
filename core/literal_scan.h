#pragma once

// The brace scan that reads comments and literals as C and Java compilers do:
// braces inside "…", '…', Java text blocks """…""" and comments do not count;
// // and /* */ are real comments; in C a backslash before a line break
// continues the line (gcc's way: spaces may stand between them). A literal
// that a line break ends unclosed ends there. The sink is the one of the
// window's scan (see scan_bytes.h).

#include <cstddef>
#include <cstdint>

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

    // p[0, n) are new; what follows them is not looked at (the states carry over).
    bool feed(const char* p, std::size_t n, std::size_t /*avail*/, char /*before*/)
    {
        if (stopped_) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!step(p[i], p + i)) {
                stopped_ = true;
                return false;
            }
        }
        return true;
    }
    bool stopped() const { return stopped_; }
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

    static bool ident(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    }

    // Handles one byte; false when a '}' found no partner.
    bool step(char c, const char* at)
    {
        if (c == '\n' && after_cr_) { // the LF of a CR LF: the line was counted
            after_cr_ = false;
            return true;
        }
        after_cr_ = c == '\r';
        const bool brk = c == '\n' || c == '\r';
        if (brk) ++line_;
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
};

} // namespace scan
} // namespace mirutona
