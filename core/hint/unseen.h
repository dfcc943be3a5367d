// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/hint/hint_note.h"
#include "core/hint/line_facts.h"
#include "core/text/position_tracker.h"

namespace mirutona::hint {

// Follows the braces of "#if"…"#endif" branches and of literals, for an
// imbalance that the compiler never sees: branches that differ in their
// braces where it reads only one of them, or braces inside literals that the
// window's rules count. Memory stays within a few groups and literals.
class Unseen {
public:
    void line(const LineFacts& f);

    // What explains the imbalance of the whole text, read to its end; its
    // place as a line and the bytes before it in `at.byte`, to be counted
    // into columns by who reads the line.
    std::optional<BraceHint> explain(std::int64_t lines);

    // Whether nothing the compiler never sees took part in the count so far:
    // the braces inside literals pair up, and no "#if" group ended with
    // branches that differ.
    bool quiet() const { return literal_net_ == 0 && !first_ && !last_ && !broken_; }

private:
    static constexpr std::size_t most_groups = 64;

    // The net of braces ('{' one up, '}' one down) counting every branch, or
    // the first branch of each group only, or the last.
    struct Nets {
        std::int64_t all = 0, first = 0, last = 0;
    };
    struct Span {
        std::int64_t line;
        TextPosition at;
        std::int64_t last_line = 0;
    };
    struct Group {
        std::int64_t line;
        TextPosition at;
        Nets branch{};
        int branches = 0;
        std::int64_t all = 0;
        std::int64_t first = 0, last = 0;
        std::int64_t net = 0; // of the last branch
        bool alike = true;    // every branch has the same net
    };
    struct Literal {
        std::int64_t line;
        char brace;
        TextPosition at;
    };

    void end_branch(Group& g);
    void end_group(std::int64_t line);

    std::vector<Group> groups_;
    Nets outside_;
    bool broken_ = false;
    std::optional<Span> first_, last_; // the first group that differs, by the branches taken
    std::int64_t literal_net_ = 0;
    std::int64_t literal_open_ = 0;             // literal '{' without a literal '}' yet
    std::optional<Literal> literal_first_open_; // the first of them
    std::optional<Literal> literal_close_;      // the first literal '}' without a literal '{'
};

} // namespace mirutona::hint
