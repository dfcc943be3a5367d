// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/hint/hint_input.h"
#include "core/hint/line_facts.h"

namespace mirutona::hint {

enum class Disagreement { shallow_line, deep_line, shallow_close, deep_close, unpaired_close, mixed_close,
                          unclosed_name, // a comment alone names the open namespace as its '}' would ("// end namespace a")
                          closed_flat }; // the last is news, not a disagreement

constexpr std::size_t no_brace = std::size_t(-1);

// A brace put back on a line: a '}' before its first character, or a '{'
// before one of its braces.
struct PutBack {
    bool close_first = false;
    std::size_t open_before = no_brace;
    std::size_t leave_out = no_brace; // or this brace of the line taken away
};

// Follows the blocks of a text and counts the lines that disagree with them:
// a line of a block at another indentation than the block's first line, a
// block's first line no deeper than the line that opened it, a '}' at
// another indentation than that line.
class Blocks {
public:
    Blocks() { blocks_.push_back(Block{-1, -1, -1, true, false}); }

    template <class Note>
    void line(const LineFacts& f, Note&& note, PutBack put = {})
    {
        if (put.leave_out != no_brace) [[unlikely]] {
            line_without(f, note, put.leave_out);
            return;
        }
        const bool close_first = put.close_first;
        open_before_ = put.open_before;
        const auto& braces = *f.braces;
        std::size_t k = 0;
        if (close_first) {
            if (depth() == 0) {
                ++unpaired_;
            } else {
                const Block b = blocks_.back();
                pop();
                // Unless the line's '}' names the namespace around it.
                doubtful_ = says_nothing(b) && !(b.flat && f.leading_close && depth() > 0 && says(f, blocks_.back().name))
                            && !(b.flat && !f.code && says(f, b.name)); // "// end namespace a" where its '}' was
                if (f.code && b.judged && (f.indent == b.opener + 1 || f.indent == b.also + 1) && !f.leading_close) {
                    // A line that began "} " before its '}' was lost.
                    open_blocks(f, 0, f.indent - 1, f.indent - 1, note);
                    return;
                }
            }
        }
        if (!f.code) {
            if (depth() > 0 && blocks_.back().flat && says(f, blocks_.back().name))
                disagree(Disagreement::unclosed_name, f, note);
            for (; k < braces.size(); ++k) {
                if (braces[k].second == '{') {
                    push(Block{f.indent, f.indent, -1, false, false});
                } else if (depth() > 0) {
                    // Code opens what code closes, a macro what a macro closes.
                    if (blocks_.back().judged) disagree(Disagreement::mixed_close, f, note);
                    pop();
                } else {
                    ++unpaired_;
                }
            }
            return;
        }
        if (f.leading_close) {
            k = 1;
            if (depth() == 0) {
                ++unpaired_;
                disagree(Disagreement::unpaired_close, f, note);
            } else {
                const Block& b = blocks_.back();
                // "} // namespace a" names the namespace it closes.
                const bool named = b.flat && says(f, b.name);
                const bool names_outer = !named
                                         && std::any_of(blocks_.begin(), blocks_.end() - 1, [&](const Block& o) { return o.flat && says(f, o.name); });
                // So does a '}' kept for some compilers only ("#ifdef __cplusplus").
                if (names_outer || (f.after_condition && !b.flat)) disagree(Disagreement::shallow_close, f, note);
                else if (!b.judged) disagree(Disagreement::mixed_close, f, note);
                else if (b.flat && !f.bare_close) disagree(Disagreement::deep_close, f, note); // "};" or "} name;" closes no namespace
                else if (f.indent != b.opener && f.indent != b.also)
                    disagree(f.indent < std::min(b.opener, b.also) ? Disagreement::shallow_close : Disagreement::deep_close, f, note);
                const bool flat = b.flat;
                pop();
                if (named) closed_flat_ = false; // no doubt which one this was
                if (flat && !named) disagree(Disagreement::closed_flat, f, note);
            }
        } else if (f.continued && !f.label && !f.macro && depth() > 0) {
            // A statement that goes on at its block's opener or less: the
            // head of a function whose type line stands as deep as a body
            // ("\tint", "f(a)"), when the block before it lost its '}'.
            const Block& b = blocks_.back();
            if (b.judged && !b.flat && b.content > std::min(b.opener, b.also) && f.indent <= std::min(b.opener, b.also))
                disagree(Disagreement::shallow_line, f, note);
        } else if (!f.continued && !f.label) {
            Block& b = blocks_.back();
            if (b.content < 0) {
                b.content = f.indent;
                if (b.judged && !b.flat && depth() > 0) {
                    ++with_lines_;
                    if (f.indent > std::min(b.opener, b.also)) ++indented_;
                }
                const int opener = std::min(b.opener, b.also);
                if (b.judged && (f.indent < opener || (f.indent == opener && !b.flat)))
                    disagree(Disagreement::shallow_line, f, note);
            } else if (f.indent == b.content) {
                b.settled = true;
            } else if (!(f.indent > b.content && f.follows_if)) {
                disagree(f.indent < b.content ? Disagreement::shallow_line : Disagreement::deep_line, f, note);
                // A block's first line may be the odd one out.
                if (!b.settled && f.indent > std::min(b.opener, b.also)) b.content = f.indent;
            }
        }
        open_blocks(f, k, f.opener, f.in_parens ? f.indent : f.opener, note);
    }
    // The line without one of its braces; a '}' alone leaves a blank line.
    template <class Note>
    [[gnu::noinline]] void line_without(const LineFacts& f, Note& note, std::size_t leave_out)
    {
        if (leave_out >= f.braces->size()) {
            line(f, note);
            return;
        }
        std::vector<std::pair<std::size_t, char>> braces = *f.braces;
        braces.erase(braces.begin() + static_cast<std::ptrdiff_t>(leave_out));
        LineFacts g = f;
        g.braces = &braces;
        if (leave_out == 0 && f.leading_close) {
            g.leading_close = false;
            g.code = !f.bare_close;
            g.bare_close = false;
        }
        line(g, note);
    }
    void put_close();
    void put_open(int opener, bool flat) { push(Block{opener, opener, -1, true, flat}); }

    std::size_t depth() const { return blocks_.size() - 1; }
    std::int64_t unpaired() const { return unpaired_; }
    std::int64_t disagreements() const { return disagreements_; }
    bool too_deep() const { return too_deep_; }
    bool doubtful() const { return doubtful_; }
    // The indentation of the innermost block's lines; -1 for none.
    int content() const { return depth() > 0 ? blocks_.back().content : -1; }
    bool indented() const { return indented_ > 0; }
    bool in_flat() const { return depth() > 0 && blocks_.back().flat; }
    // The disagreements since the innermost block was opened.
    std::int64_t in_block() const { return depth() > 0 ? disagreements_ - blocks_.back().since : disagreements_; }
    bool unindented() const { return with_lines_ > 0 && indented_ == 0; }
    std::int64_t mixed() const { return mixed_; }

private:
    struct Block {
        int opener;  // the indentation of the statement that opened it
        int also;    // and of the line with its '{' (a lambda's '}' may answer to either)
        int content; // of its first line; -1 while none came
        bool judged; // opened by a line of code
        bool flat;   // its lines may keep the opener's indentation
        bool crowded = false; // other braces follow its '{' on that line
        bool settled = false; // two of its lines agree on its indentation
        std::uint64_t name = 0; // a namespace's
        std::int64_t since = 0; // the disagreements before it was opened
    };

    static bool says(const LineFacts& f, std::uint64_t name)
    {
        return name != 0 && std::find(f.said.begin(), f.said.end(), name) != f.said.end();
    }

    // Whether indentation cannot tell where a block ends: it was opened
    // outside code, or keeps its opener's indentation (namespace, extern),
    // or other braces follow its '{' on that line, so a place within the line
    // is as likely as any after it.
    static bool says_nothing(const Block& b) { return !b.judged || b.flat || b.crowded; }

    void pop()
    {
        closed_flat_ = blocks_.back().flat;
        blocks_.pop_back();
    }

    template <class Note>
    void open_blocks(const LineFacts& f, std::size_t k, int opener, int also, Note& note)
    {
        const auto& braces = *f.braces;
        for (; k < braces.size(); ++k) {
            if (k == open_before_) push(Block{f.opener, f.in_parens ? f.indent : f.opener, -1, true, f.flat, true});
            if (braces[k].second == '{') {
                push(Block{opener, also, -1, true, f.flat, k + 1 < braces.size(), false, f.name});
            } else if (depth() > 0) {
                pop();
            } else {
                ++unpaired_;
                disagree(Disagreement::unpaired_close, f, note);
            }
        }
    }

    void push(const Block& b)
    {
        if (blocks_.size() > most_hint_depth) {
            too_deep_ = true;
        } else {
            blocks_.push_back(b);
            blocks_.back().since = disagreements_;
        }
    }

    template <class Note>
    void disagree(Disagreement d, const LineFacts& f, Note& note)
    {
        if (d != Disagreement::closed_flat) ++disagreements_;
        if (d == Disagreement::mixed_close) ++mixed_;
        note(d, f);
    }

    std::vector<Block> blocks_;
    std::int64_t unpaired_ = 0;
    std::int64_t disagreements_ = 0;
    std::int64_t mixed_ = 0;
    std::int64_t with_lines_ = 0; // blocks of code with lines of their own
    std::int64_t indented_ = 0;   // of them, deeper than the line that opened them
    bool too_deep_ = false;
    bool doubtful_ = false;
    std::size_t open_before_ = no_brace;
    bool closed_flat_ = false; // the last block closed was a namespace or extern "C"
};

} // namespace mirutona::hint
