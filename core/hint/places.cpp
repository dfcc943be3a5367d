// SPDX-License-Identifier: MIT
#include "core/hint/places.h"

#include <optional>
#include <string_view>

#include "core/hint/line_facts.h"

namespace mirutona::hint {

namespace {

// How many places of each kind are tried at most.
constexpr std::size_t most_places = 32;

// A statement a block may follow: the last at each indentation above.
struct Statement {
    int indent;
    std::int64_t line; // its last line
    std::size_t end;
    bool open;
    bool flat;
    std::int64_t gap;
};

void add_place(std::vector<Place>& places, const Place& p)
{
    if (places.size() >= most_places) return;
    for (const Place& q : places) {
        if (q.line == p.line && q.byte == p.byte && q.brace == p.brace) return;
    }
    places.push_back(p);
}

} // namespace

FirstReading read_first(const ScanRules& rules, const ReadHintLines& read)
{
    FirstReading r;
    LineReader reader(rules);
    Blocks blocks;
    std::vector<Statement> statements; // by indentation, ascending
    std::optional<Statement> last_flat; // the last namespace or extern "C" head
    std::optional<Statement> flat_closer; // what the '}' that closed the last namespace may have closed instead
    LineFacts f;
    const auto head = [&](int indent, bool or_equal) -> const Statement* {
        for (auto s = statements.rbegin(); s != statements.rend(); ++s) {
            if (s->indent < indent || (or_equal && s->indent == indent)) return &*s;
        }
        return nullptr;
    };
    const auto note = [&](Disagreement d, const LineFacts& line) {
        switch (d) {
        case Disagreement::shallow_line:
        case Disagreement::shallow_close:
            // Not when braces outside code (a macro's) lie between it and the line of code above.
            if (line.braces_before == line.braces_after_code) add_place(r.closes, Place{'}', line.number, line.first, line.braces_before});
            break;
        case Disagreement::mixed_close:
            break;
        case Disagreement::closed_flat:
            // Should a '}' kept for some compilers only come later without
            // partner, this '}' closed some other block, whose '{' was lost.
            flat_closer.reset();
            if (const Statement* s = head(line.indent, true); s && s->open && !s->flat) flat_closer = *s;
            break;
        case Disagreement::deep_line:
        case Disagreement::deep_close:
        case Disagreement::unpaired_close: {
            // Only before the first '}' without partner.
            if (blocks.unpaired() > (d == Disagreement::unpaired_close ? 1 : 0)) break;
            const bool unpaired = d == Disagreement::unpaired_close;
            // A namespace or extern "C" that lost its '{'; a '}' kept for
            // some compilers only ("#ifdef __cplusplus") can close nothing else.
            if (unpaired && last_flat && last_flat->open && last_flat->indent == line.indent)
                add_place(r.opens, Place{'{', last_flat->line, last_flat->end, last_flat->gap, last_flat->indent, false, true});
            if (unpaired && flat_closer) add_place(r.opens, Place{'{', flat_closer->line, flat_closer->end, flat_closer->gap, flat_closer->indent});
            if (unpaired && line.after_condition) break;
            if (const Statement* s = head(line.indent, d != Disagreement::deep_line); s && s->open && !s->flat)
                add_place(r.opens, Place{'{', s->line, s->end, s->gap, s->indent});
            break;
        }
        }
    };
    const bool ok = read([&](std::string_view text) {
        if (!reader.read(text, f) || f.number > most_hint_lines) {
            r.readable = false;
            return false;
        }
        const bool none_unpaired = blocks.unpaired() == 0;
        blocks.line(f, note);
        if (f.code && none_unpaired) {
            // A line with more '}' than '{' after its first character may
            // have lost a '{' itself ("{ a, b },", "f() }").
            const auto& braces = *f.braces;
            int balance = 0;
            for (std::size_t k = f.leading_close ? 1 : 0; k < braces.size(); ++k) {
                balance += braces[k].second == '{' ? 1 : -1;
                if (balance >= 0) continue;
                if (k != (f.leading_close ? 1 : 0)) break; // somewhere before the braces before it
                if ((*f.marks)[braces[k].first] == Mark::literal) break; // a '}' in a string is no block's end
                const std::string_view before = text.substr(0, braces[k].first);
                const std::size_t end = before.find_last_not_of(" \t");
                const bool head = end != std::string_view::npos && before[end] == ')';
                const std::size_t byte = !f.leading_close && !head ? f.first : braces[k].first;
                Place p{'{', f.number, byte, f.braces_before + static_cast<std::int64_t>(k), f.opener};
                p.before_brace = k;
                add_place(r.opens, p);
                break;
            }
        }
        r.lines = f.number;
        if (blocks.depth() == 0) r.closes.clear();
        if (!f.code) return true;
        ++r.judged;
        r.last_code_line = f.number;
        r.last_code_end = f.end;
        if (f.macro || (f.label && !f.flat_head)) return true;
        if (f.flat_head && text[f.end - 1] != ';') {
            // The last that has not had its '{' yet.
            if (f.ends_open || !last_flat || !last_flat->open) last_flat = Statement{f.indent, f.number, f.end, f.ends_open, true, f.braces_after};
        } else if (f.flat && last_flat && (f.in_parens || text[f.first] == '{')) {
            // Its '{' on a line of its own.
            last_flat->line = f.number;
            last_flat->end = f.end;
            last_flat->open = f.ends_open;
            last_flat->gap = f.braces_after;
        }
        if (f.in_parens && !statements.empty()) {
            Statement& s = statements.back();
            s.line = f.number;
            s.end = f.end;
            s.open = f.ends_open;
            s.flat = s.flat || f.flat;
            s.gap = f.braces_after;
        } else {
            while (!statements.empty() && statements.back().indent >= f.indent) statements.pop_back();
            statements.push_back(Statement{f.indent, f.number, f.end, f.ends_open, f.flat, f.braces_after});
        }
        // A second '}' without partner: more than one brace is missing.
        return blocks.unpaired() < 2;
    });
    r.readable = r.readable && ok && !blocks.too_deep();
    r.braces = f.braces_after;
    r.depth = static_cast<std::int64_t>(blocks.depth());
    r.unpaired = blocks.unpaired();
    r.unindented = blocks.unindented();
    return r;
}

} // namespace mirutona::hint
