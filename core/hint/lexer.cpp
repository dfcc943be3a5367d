// SPDX-License-Identifier: MIT
// Which bytes of a line are code, literal or comment, for the hint.
#include "core/hint/lexer.h"

#include <cstring>

namespace mirutona::hint {

std::size_t Lexer::plain_run(std::string_view s, std::size_t i, std::vector<char>& marks) const
{
    const std::size_t n = s.size();
    std::size_t j = i;
    switch (state_) {
    case State::code:
        while (j < n && s[j] != '/' && s[j] != '"' && s[j] != '\'') ++j;
        std::memset(marks.data() + i, Mark::code, j - i);
        return j;
    case State::block_comment:
        while (j < n && s[j] != '*') ++j;
        return j; // marked as comment already
    case State::string:
    case State::text_block:
        while (j < n && s[j] != '\\' && s[j] != '"') ++j;
        break;
    case State::character:
        while (j < n && s[j] != '\\' && s[j] != '\'') ++j;
        break;
    }
    std::memset(marks.data() + i, Mark::literal, j - i);
    return j;
}

bool Lexer::line(std::string_view s, std::vector<char>& marks)
{
    marks.assign(s.size(), Mark::comment);
    const bool in_literal = state_ == State::text_block;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bytes that only take their state's mark, at once.
        i = plain_run(s, i, marks);
        if (i == s.size()) break;
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        switch (state_) {
        case State::code:
            if (c == '/' && next == '/') return in_literal; // the rest is a comment
            if (c == '/' && next == '*') {
                state_ = State::block_comment;
                ++i;
                continue;
            }
            if (c == '"') {
                marks[i] = Mark::literal;
                if (java_ && next == '"' && i + 2 < s.size() && s[i + 2] == '"') {
                    state_ = State::text_block;
                    marks[i + 1] = marks[i + 2] = Mark::literal;
                    i += 2;
                } else {
                    state_ = State::string;
                }
            } else if (c == '\'') {
                marks[i] = Mark::literal;
                state_ = State::character;
            } else {
                marks[i] = Mark::code;
            }
            break;
        case State::block_comment:
            if (c == '*' && next == '/') {
                state_ = State::code;
                ++i;
            }
            break;
        case State::string:
        case State::character:
        case State::text_block:
            marks[i] = Mark::literal;
            if (c == '\\') {
                if (i + 1 < s.size()) marks[++i] = Mark::literal;
            } else if (state_ == State::text_block && c == '"' && next == '"' && i + 2 < s.size() && s[i + 2] == '"') {
                marks[i + 1] = marks[i + 2] = Mark::literal;
                i += 2;
                state_ = State::code;
            } else if ((state_ == State::string && c == '"') || (state_ == State::character && c == '\'')) {
                state_ = State::code;
            }
            break;
        }
    }
    // A string or character left open ends with its line.
    if (state_ == State::string || state_ == State::character) state_ = State::code;
    return in_literal;
}

} // namespace mirutona::hint
