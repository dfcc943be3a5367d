// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace mirutona::hint {

enum Mark : char { comment = 0, code = 1, literal = 2 };

// Which places of a line are code, which literal and which comment, read as
// a compiler reads them; the state carries on from line to line.
class Lexer {
public:
    explicit Lexer(bool java) : java_(java) {}

    // Tells whether the line starts inside a literal that goes on from the
    // line before (a Java text block).
    bool line(std::string_view s, std::vector<char>& marks);

private:
    enum class State { code, block_comment, string, character, text_block };
    // Marks the bytes from `i` that change nothing in the state it is in;
    // the place of the first that may.
    std::size_t plain_run(std::string_view s, std::size_t i, std::vector<char>& marks) const;
    State state_ = State::code;
    bool java_;
};

} // namespace mirutona::hint
