// SPDX-License-Identifier: MIT
// What the compiler never sees: "#if" branches that differ in their braces,
// and braces inside literals that the window's rules count.
#include "core/hint/unseen.h"

#include <utility>

namespace mirutona::hint {

namespace {

// The place's line and byte only: its columns are counted once it is named.
TextPosition place_in(std::size_t byte, std::int64_t line)
{
    TextPosition at;
    at.line = line;
    at.byte = static_cast<std::int64_t>(byte);
    return at;
}

} // namespace

void Unseen::line(const LineFacts& f)
{
    if (f.condition == '#') {
        if (groups_.size() >= most_groups) broken_ = true;
        else groups_.push_back(Group{f.number, place_in(f.first, f.number)});
    } else if ((f.condition == 'e' || f.condition == 'E') && !groups_.empty()) {
        end_branch(groups_.back());
    } else if (f.condition == '/' && !groups_.empty()) {
        end_group(f.number);
    } else if (f.condition == '/') {
        broken_ = true;
    }
    for (const auto& [at, brace] : *f.braces) {
        const int step = brace == '{' ? 1 : -1;
        Nets& n = groups_.empty() ? outside_ : groups_.back().branch;
        n.all += step;
        n.first += step;
        n.last += step;
        if ((*f.marks)[at] != Mark::literal) continue;
        literal_net_ += step;
        // Literal braces pair up among themselves, the last '{' with the
        // next '}': only the first of those left open is ever named.
        if (brace == '{') {
            if (literal_open_++ == 0) literal_first_open_ = Literal{f.number, brace, place_in(at, f.number)};
        } else if (literal_open_ > 0) {
            --literal_open_;
        } else if (!literal_close_) {
            literal_close_ = Literal{f.number, brace, place_in(at, f.number)};
        }
    }
}

std::optional<BraceHint> Unseen::explain(std::int64_t lines)
{
    while (!groups_.empty() && !broken_) end_group(lines);
    const std::int64_t total = outside_.all;
    if (broken_ || total == 0) return std::nullopt;
    // Taking the first branch of every group, or the last, the text balances.
    for (const auto& [net, group] : {std::pair{outside_.first, first_}, std::pair{outside_.last, last_}}) {
        if (net == 0 && group) return BraceHint{'\0', group->line, HintSpot::line_start, group->at, HintKind::conditional, group->last_line};
    }
    // Without the braces inside literals, it balances.
    if (literal_net_ == total) {
        const std::optional<Literal>& l = total > 0 ? (literal_open_ > 0 ? literal_first_open_ : std::nullopt) : literal_close_;
        if (l) return BraceHint{l->brace, l->line, HintSpot::in_line, l->at, HintKind::literal};
    }
    return std::nullopt;
}

void Unseen::end_branch(Group& g)
{
    if (g.branches == 0) g.first = g.branch.first;
    // Branches that each open (or close) the same blocks, as the compiler
    // sees them; a branch that differs from the others lost a brace itself.
    if (g.branches > 0 && g.branch.all != g.net) g.alike = false;
    g.net = g.branch.all;
    g.last = g.branch.last;
    g.all += g.branch.all;
    ++g.branches;
    g.branch = Nets{};
}

void Unseen::end_group(std::int64_t line)
{
    Group g = groups_.back();
    groups_.pop_back();
    end_branch(g);
    // Without "#else" or "#elif" nothing tells which it sees (an include
    // guard's, "#if 0"): the branch counts as it is; so do branches that differ.
    if (g.branches == 1 || !g.alike) g.first = g.last = g.all;
    Nets& n = groups_.empty() ? outside_ : groups_.back().branch;
    n.all += g.all;
    n.first += g.first;
    n.last += g.last;
    if (!first_ && g.first != g.all) first_ = Span{g.line, g.at, line};
    if (!last_ && g.last != g.all) last_ = Span{g.line, g.at, line};
}

} // namespace mirutona::hint
