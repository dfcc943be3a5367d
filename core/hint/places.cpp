// SPDX-License-Identifier: MIT
// The hint's first reading: the places where a brace may have been lost.
#include "core/hint/places.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/hint/line_facts.h"
#include "core/hint/unseen.h"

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
    bool takes = true; // a '{' may follow its end (not "@Override", "a &&")
    bool control = false; // a control statement ("if (a)", "} else")
    bool assigns = false; // its last line ends with '=' (an initializer follows)
};

// Whether a ')' follows the '}' at `close` ("})").
bool closes_paren(std::string_view text, std::size_t close)
{
    const std::size_t next = text.find_first_not_of(" \t", close + 1);
    return next != std::string_view::npos && text[next] == ')';
}

// Where the array a '}' at `close` ends began, when a ')' follows that '}':
// just after the '(' that ')' closes ("@Target(A, B})"), or after "[]"
// ("f(new int[]1, 2})"), if it is on the line.
std::optional<std::size_t> array_start(std::string_view text, const std::vector<char>& marks, std::size_t close)
{
    if (!closes_paren(text, close)) return std::nullopt;
    int depth = 0;
    for (std::size_t i = close; i-- > 0;) {
        if (marks[i] != Mark::code) continue;
        const char c = text[i];
        if (c == '{' || c == '}' || c == ';') return std::nullopt;
        if (c == ')') ++depth;
        else if (c == '(' && depth-- == 0) return i + 1;
        else if (c == ']' && depth == 0 && i > 0 && text[i - 1] == '[' && i + 1 < close && text[i + 1] != ' ') return i + 1;
    }
    return std::nullopt;
}

// Whether a line that begins with '}' ends a type: "} Name;", "} *P, N;", "};"
// (not "} while (0);").
bool ends_type(std::string_view code)
{
    if (code.size() < 2 || code.front() != '}' || code.back() != ';') return false;
    const std::size_t w = code.find_first_not_of(" \t", 1);
    return !code.substr(w).starts_with("while");
}

void add_place(std::vector<Place>& places, const Place& p)
{
    if (places.size() >= most_places) return;
    for (const Place& q : places) {
        if (q.line == p.line && q.byte == p.byte && q.brace == p.brace && q.extra == p.extra) return;
    }
    places.push_back(p);
}

} // namespace

FirstReading read_first(const ScanRules& rules, const ReadHintLines& read, int tab)
{
    FirstReading r;
    LineReader reader(rules);
    reader.tab_width(tab);
    // The tab width: two statements in a row at the same depth of blocks,
    // one indented with tabs only and one with spaces only, vote for the
    // width that makes them agree.
    struct Lead {
        int lead = 0;
        char kind = '\0';
    };
    std::array<Lead, 32> leads{}; // the last statement's at each depth
    std::array<int, 9> votes{};
    Blocks blocks;
    std::vector<Statement> statements; // by indentation, ascending
    std::optional<Statement> last_flat; // the last namespace or extern "C" head
    std::optional<Statement> flat_closer; // what the '}' that closed the last namespace may have closed instead
    LineFacts f;
    Unseen unseen;
    // The '}' alone on the line of code just above, and the first of a run
    // of such lines alike: taking away any of them leaves the same text.
    std::optional<Place> bare_above;
    std::optional<Place> bare_run;
    int last_indent = 0; // of the last line of code that indentation speaks for
    bool last_closed = false; // the last line of code ended its statement
    std::optional<Place> statement_start; // a '}' before the first line of the statement read last
    bool type_line = false; // and that line may be a type line above a head ("\tstatic char *")
    std::int64_t bare_blocks = 0; // lines "{" alone: in C any, in Java only after a statement that ended
    std::optional<Statement> last_macro; // the last line of a macro alone
    int bare_content = -1;  // the indentation of the lines of the block the '}' above closed
    bool bare_quiet = false; // and that '}' met no disagreement
    const auto head = [&](int indent, bool or_equal) -> const Statement* {
        for (auto s = statements.rbegin(); s != statements.rend(); ++s) {
            if (s->indent < indent || (or_equal && s->indent == indent)) return &*s;
        }
        return nullptr;
    };
    // A '}' too many as a block's first line, until the next line of code tells.
    struct FirstLine {
        Place place;
        int indent;
    };
    std::optional<FirstLine> first_line_extra;
    bool flat_closed = false; // a '}' closed a namespace or extern "C" that it did not name
    std::int64_t top_level = 0; // the disagreements before the last line that ended outside every block
    bool extra_indented = false; // a '}' too many as a block's first line, and the block's lines after it deeper than its opener
    const auto settle_first_line = [&](bool clear) {
        first_line_extra->place.clear = clear;
        extra_indented = extra_indented || clear;
        add_place(r.extras, first_line_extra->place);
        first_line_extra.reset();
    };
    // In C, a head whose '{' would open a block that a '}' alone ends at
    // once (one that closes nothing, or a block further out at that block's
    // lines' indentation): C code hardly writes such an empty block, so the
    // '}' is likelier one too many than the head's '{' lost (a Java method
    // may well be empty).
    const bool c = rules.language == Language::c;
    const auto empty_block = [&](const Statement* s, const LineFacts& line) { return c && line.bare_close && s->line == r.last_code_line; };
    const auto ends_empty = [&](Disagreement d, const Statement* s, const LineFacts& line) {
        return (d == Disagreement::unpaired_close || d == Disagreement::deep_close) && empty_block(s, line);
    };
    // How the text opens the blocks of control statements: "{" alone a half
    // step deeper than the head, or at the end of the head's line.
    std::int64_t half_step_blocks = 0;
    std::int64_t end_of_head_blocks = 0;
    // A '}' too many that is clear if the text opens blocks the first way,
    // and the head at its indentation, whose '{' would close too shallow.
    struct HalfStep {
        std::int64_t close;
        std::int64_t head;
    };
    std::vector<HalfStep> half_steps;
    const auto note = [&](Disagreement d, const LineFacts& line) {
        // A '}' alone on its line that closes a block at the wrong
        // indentation, or closes nothing, may be one too many: "} else",
        // "} Name;" and "});" close something. Not a namespace's '}', which
        // indentation does not speak for, nor one that names what it closes.
        if (line.bare_close && (d == Disagreement::deep_close || d == Disagreement::shallow_close || d == Disagreement::unpaired_close)
            && blocks.unpaired() == (d == Disagreement::unpaired_close ? 1 : 0) && line.said[0] == 0
            // Nor one kept for some compilers only ("#ifdef __cplusplus"), nor a namespace's.
            && !line.after_condition && !blocks.in_flat() && !(last_flat && last_flat->open)) {
            Place p = bare_above && bare_above->opener == line.indent ? *bare_run
                                                                      : Place{'}', line.number, line.first, line.braces_before, line.indent};
            p.extra = true;
            // Clear when the lines before it agree with their blocks (those
            // since the last line outside every block, for one that closes
            // nothing, unless a namespace was closed before its end), it
            // stands among the lines of the block it closes (or after lines
            // no deeper, closing nothing), and no statement above at its
            // indentation could have lost the '{' that this '}' closes.
            const Statement* s = head(line.indent, true);
            const bool head_above = s && s->indent == line.indent && s->open && s->takes && !s->flat && !ends_empty(d, s, line);
            const bool agrees = (d == Disagreement::unpaired_close && !flat_closed ? blocks.disagreements() - top_level == 1 : blocks.in_block() == 1)
                                && (d == Disagreement::unpaired_close ? last_indent <= line.indent
                                    : d == Disagreement::deep_close
                                        // or deeper, after an operator that wants more ("a &&")
                                        ? line.indent == blocks.content() || (line.indent > blocks.content() && line.continued)
                                        : true);
            p.clear = !head_above && agrees;
            // A control statement, in C that opens their blocks GNU's way
            // ("if (a)", then "{" a half step deeper, and the '}' there too):
            // its block would close deeper than this '}'. Told at the end.
            if (head_above && agrees && c && s->control) half_steps.push_back({p.line, s->line});
            // The first line of a block, deeper than its opener: clear when
            // the lines after it stand where it stands (the block's lines).
            if (!p.clear && d == Disagreement::deep_close && blocks.content() < 0 && blocks.in_block() == 1
                && !(s && s->indent == line.indent && s->open && s->takes && !s->flat)) {
                first_line_extra = FirstLine{p, line.indent};
                return;
            }
            add_place(r.extras, p);
        }
        // A line inside no block just after a '}' alone that closed a block
        // without a word against it: that '}' may have come too early, the
        // line being one of the block it closed. (Inside a block, a '{' lost
        // from a block of its own that follows is as likely.)
        if (d == Disagreement::deep_line && bare_above && bare_quiet
            && (line.indent == bare_content || (bare_content < 0 && line.indent > bare_above->opener)) && blocks.unpaired() == 0
            && (blocks.depth() == 0 || blocks.in_flat())
            && !line.after_condition && !(last_flat && last_flat->open)) {
            Place p = *bare_run;
            p.extra = true;
            const Statement* s = head(bare_above->opener, true);
            p.clear = !(s && s->indent == bare_above->opener && s->open && s->takes && !s->flat) && blocks.in_block() == 1;
            add_place(r.extras, p);
        }
        switch (d) {
        case Disagreement::shallow_line:
        case Disagreement::shallow_close:
            // A statement that went on too shallow: before its first line,
            // or before this one ("})" that lost its '}').
            if (line.continued && statement_start) add_place(r.closes, *statement_start);
            // Not when braces outside code (a macro's) lie between it and the line of code above.
            if (line.braces_before == line.braces_after_code) {
                Place p{'}', line.number, line.first, line.braces_before};
                // A head that goes on from a type line just above ("\tint",
                // "f(a)"): a '}' between them would split the statement, so
                // the note names the type line.
                if (line.continued && !line.in_parens && line.starts_word && line.ends_open && type_line && statement_start
                    && statement_start->gap == p.gap && statement_start->line == r.last_code_line) {
                    p.shown_line = statement_start->line;
                    p.shown_byte = statement_start->byte;
                }
                add_place(r.closes, p);
            }
            break;
        case Disagreement::mixed_close:
            break;
        case Disagreement::unclosed_name:
            add_place(r.closes, Place{'}', line.number, static_cast<std::size_t>(line.lead), line.braces_before});
            break;
        case Disagreement::closed_flat:
            flat_closed = true;
            // Should a '}' kept for some compilers only come later without
            // partner, this '}' closed some other block, whose '{' was lost.
            flat_closer.reset();
            if (const Statement* s = head(line.indent, true); s && s->open && !s->flat) {
                // Unless it stands just below a head, whose '{' would open an
                // empty block: then it is the '}' too many.
                if (!(s->takes && empty_block(s, line))) flat_closer = *s;
                else if (blocks.unpaired() == 0 && line.said[0] == 0 && !line.after_condition) {
                    Place p{'}', line.number, line.first, line.braces_before, line.indent};
                    p.extra = true;
                    p.clear = true;
                    add_place(r.extras, p);
                }
            }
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
            if (const Statement* s = head(line.indent, d != Disagreement::deep_line); s && s->open && s->takes && !s->flat) {
                if (!ends_empty(d, s, line)) {
                    Place p{'{', s->line, s->end, s->gap, s->indent};
                    // "int a[] =", its items deeper, and "};" that closes nothing:
                    // the initializer's '{', though its lines read alike without it.
                    p.initializer = unpaired && s->assigns && line.end == line.first + 2 && line.leading_close
                                    && (*line.braces).size() == 1;
                    add_place(r.opens, p);
                }
            }
            // A line deeper than the statement just above, which ended: a
            // block of its own ("{" alone on a line) lost its '{' after it.
            // Only in a text that writes '{' alone (in Java, such blocks),
            // and inside a block (outside, a function's head comes first).
            else if (d == Disagreement::deep_line && bare_blocks > 0 && blocks.depth() > 0 && s && !s->open && !s->flat
                     && s->line == r.last_code_line)
                add_place(r.opens, Place{'{', s->line, s->end, s->gap, s->indent});
            // Or after a macro alone just above, shallower, that opens a
            // block the way a head does ("CATCH_MSVC_INVAL", then "{"), unless
            // that line is the block's "{".
            else if (d == Disagreement::deep_line && bare_blocks > 0 && blocks.depth() > 0 && last_macro
                     && last_macro->line == r.last_code_line && last_macro->indent < line.indent
                     && !line.bare_open)
                add_place(r.opens, Place{'{', last_macro->line, last_macro->end, last_macro->gap, last_macro->indent});
            break;
        }
        }
    };
    // The '(' still open, where each ends its line: "@SuiteClasses(" whose
    // "{" was lost before the lines of an array that "})" ends.
    struct OpenParen {
        std::int64_t line;
        std::size_t after; // the byte after it
        std::int64_t gap;
        int opener;
    };
    std::vector<OpenParen> parens;
    std::int64_t pending_blank = 0; // a line of blanks after the last closer
    bool code_since_head = false;   // a line of code other than a namespace's head since the last
    bool stopped = false;
    const bool ok = read([&](std::string_view text) {
        if (!reader.read(text, f) || f.number > most_hint_lines) {
            r.readable = false;
            return false;
        }
        unseen.line(f);
        if (f.code && !f.continued) {
            if (f.braces_before == f.braces_after_code) statement_start = Place{'}', f.number, f.first, f.braces_before};
            else statement_start.reset();
            const char end = text[f.end - 1];
            type_line = f.ends_open && (end == '*' || end == '_' || (end >= 'a' && end <= 'z') || (end >= 'A' && end <= 'Z'));
        }
        if (first_line_extra && f.code && !f.leading_close && !f.label) settle_first_line(f.indent == first_line_extra->indent);
        const bool none_unpaired = blocks.unpaired() == 0;
        const int content = blocks.content();
        const std::size_t depth = blocks.depth();
        const std::int64_t before = blocks.disagreements();
        blocks.line(f, note);
        if (blocks.depth() == 0) top_level = blocks.disagreements();
        if (f.text) {
            // "}" alone, and at its indentation a type's end ("} Name;",
            // "};"), which closes no more than its type: the "}" above is
            // one too many.
            if (f.code && f.leading_close && !f.bare_close && bare_above && bare_above->opener == f.indent && blocks.unpaired() <= 1
                && ends_type(text.substr(f.first, f.end - f.first))) {
                Place p = *bare_above;
                p.extra = true;
                p.clear = true;
                add_place(r.extras, p);
            }
            if (f.code && f.bare_close) {
                const Place here{'}', f.number, f.first, f.braces_before, f.indent}; // `opener`: its indentation
                if (!bare_above || bare_above->opener != f.indent) bare_run = here;
                bare_above = here;
                bare_content = content;
                bare_quiet = blocks.disagreements() == before;
            } else if (bare_above) {
                bare_above.reset();
                bare_run.reset();
            }
            if (f.code && !f.continued && !f.label) last_indent = f.indent;
            if (f.code && (c || (!f.continued && last_closed)) && f.bare_open) ++bare_blocks;
            if (f.code && !f.label) last_closed = !f.ends_open;
        }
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
                const auto array = array_start(text, *f.marks, braces[k].first);
                const std::size_t byte = array ? *array : !f.leading_close && !head ? f.first : braces[k].first;
                Place p{'{', f.number, byte, f.braces_before + static_cast<std::int64_t>(k), f.opener};
                p.before_brace = k;
                add_place(r.opens, p);
                break;
            }
        }
        // "}" alone inside parentheses opened after the last brace ("f(a,",
        // "}", "b);"): it closes no block of theirs, so it is one too many.
        if (f.code && f.bare_close && f.in_parens && !parens.empty() && parens.back().gap == f.braces_before && blocks.unpaired() <= 1) {
            Place p{'}', f.number, f.first, f.braces_before, f.indent};
            p.extra = true;
            p.clear = true;
            add_place(r.extras, p);
        }
        if (f.code && none_unpaired && f.leading_close && blocks.unpaired() == 1 && !parens.empty() && parens.back().line != 0
            && parens.back().line < f.number && closes_paren(text, f.first)) {
            const OpenParen& o = parens.back();
            add_place(r.opens, Place{'{', o.line, o.after, o.gap, o.opener});
        }
        if (f.code) {
            for (std::size_t i = f.first; i < f.end; ++i) {
                if ((*f.marks)[i] != Mark::code) continue;
                if (text[i] == ')' && !parens.empty()) parens.pop_back();
                if (text[i] != '(') continue;
                if (parens.size() == 64) parens.erase(parens.begin());
                std::int64_t gap = f.braces_before;
                for (const auto& brace : *f.braces) gap += brace.first < i ? 1 : 0;
                // Only one that ends its line is a place for a '{' after it.
                if (i + 1 == f.end) parens.push_back(OpenParen{f.number, i + 1, gap, f.opener});
                else parens.push_back(OpenParen{0, 0, gap, 0});
            }
        }
        r.lines = f.number;
        if (f.directive && !f.braces->empty()) r.directive_braces = true;
        if (blocks.depth() == 0) r.closes.clear();
        const std::string_view code = f.code ? text.substr(f.first, f.end - f.first) : std::string_view();
        if (f.code && f.leading_close && (code == "}" || code == "};")) {
            if (r.closers == 0) r.closing_run = f.number;
            else if (pending_blank != 0) r.run_blank = r.run_blank == 0 ? pending_blank : -1;
            ++r.closers;
            pending_blank = 0;
        } else if (f.code) {
            r.closing_run = r.closers = 0;
            r.run_blank = pending_blank = 0;
        } else if (r.closers > 0 && text.find_first_not_of(" \t") == std::string_view::npos) {
            pending_blank = pending_blank == 0 ? f.number : -1;
        }
        if (!f.code) return true;
        ++r.judged;
        const std::int64_t code_above = r.last_code_line;
        r.last_code_line = f.number;
        r.last_code_end = f.end;
        if (!f.continued && !f.label && !f.macro && !f.leading_close && depth < leads.size()) {
            const Lead& last = leads[depth];
            if (last.kind != f.lead_kind && (last.kind == '\t' || f.lead_kind == '\t') && (last.kind == ' ' || f.lead_kind == ' ')) {
                const int tabs = last.kind == '\t' ? last.lead : f.lead;
                const int spaces = last.kind == ' ' ? last.lead : f.lead;
                for (const int w : {8, 4, 2})
                    if (spaces == w * tabs) ++votes[static_cast<std::size_t>(w)];
            }
            leads[depth] = Lead{f.lead, f.lead_kind};
        }
        if (f.macro) last_macro = Statement{f.indent, f.number, f.end, true, false, f.braces_after};
        if (f.macro || (f.label && !f.flat_head)) return true;
        // Namespaces opened one right after the other ("namespace a {",
        // "namespace b {"), or another after code between.
        if (f.flat_head) {
            if (code_since_head && r.flat_heads > 0) r.heads_together = false;
            ++r.flat_heads;
            code_since_head = false;
        } else if (!f.flat && !f.bare_open) {
            code_since_head = true;
        }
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
        // A "{" alone on a line gives the head just above its block
        // ("if (a)" and, deeper, "{"), which then has lost none.
        if (f.bare_open && !statements.empty() && statements.back().line == code_above) {
            statements.back().open = false;
            if (statements.back().control && f.indent > statements.back().indent) ++half_step_blocks;
        }
        if (f.control && text[f.end - 1] == '{') ++end_of_head_blocks;
        if (f.declares && f.indent == 0 && !f.in_parens && !statements.empty() && statements.back().indent == 0) {
            // The head goes on to its parameters' last declaration, where its '{' comes.
            Statement& s = statements.back();
            s.line = f.number;
            s.end = f.end;
            s.open = true;
            s.gap = f.braces_after;
        } else if (f.in_parens && !statements.empty()) {
            Statement& s = statements.back();
            s.line = f.number;
            s.end = f.end;
            s.open = f.ends_open;
            s.takes = f.takes_open;
            s.flat = s.flat || f.flat;
            s.gap = f.braces_after;
            s.assigns = text[f.end - 1] == '=';
        } else {
            while (!statements.empty() && statements.back().indent >= f.indent) statements.pop_back();
            statements.push_back(Statement{f.indent, f.number, f.end, f.ends_open, f.flat, f.braces_after, f.takes_open, f.control,
                                           text[f.end - 1] == '='});
        }
        // A second '}' without partner: more than one brace is missing.
        if (blocks.unpaired() >= 2) stopped = true;
        return !stopped;
    });
    if (first_line_extra) settle_first_line(false);
    if (half_step_blocks >= 2 && end_of_head_blocks == 0) {
        for (const HalfStep& h : half_steps) {
            for (Place& p : r.extras) p.clear = p.clear || p.line == h.close;
            for (Place& p : r.opens) p.half_step = p.half_step || p.line == h.head;
        }
    }
    r.readable = r.readable && ok && !blocks.too_deep();
    if (r.readable && !stopped) r.explained = unseen.explain(r.lines);
    r.quiet = unseen.quiet();
    r.braces = f.braces_after;
    r.depth = static_cast<std::int64_t>(blocks.depth());
    r.unpaired = blocks.unpaired();
    r.unindented = blocks.unindented();
    r.indented = blocks.indented() || extra_indented;
    r.tab = tab;
    for (const int w : {4, 2}) {
        const int v = votes[static_cast<std::size_t>(w)];
        if (v >= 2 && v > votes[8] && v > votes[static_cast<std::size_t>(r.tab)]) r.tab = w;
    }
    return r;
}

} // namespace mirutona::hint
