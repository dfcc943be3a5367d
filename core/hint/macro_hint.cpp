// SPDX-License-Identifier: MIT
#include "core/hint/macro_hint.h"

#include <string_view>

#include "core/hint/fix_reading.h"
#include "core/hint/line_facts.h"

namespace mirutona::hint {

namespace {


// Whether the replacement is no more than braces ("{", "}", "extern "C" {").
bool braces_only(std::string_view text)
{
    // Works on a copy, cutting out both words wherever they stand, so `extern "C" {` shrinks to
    // blanks and a '{' and passes. Any other character left over makes the macro more than braces.
    std::string rest(text);
    for (const std::string_view w : {std::string_view("extern"), std::string_view("\"C\"")}) {
        for (std::size_t at = rest.find(w); at != std::string::npos; at = rest.find(w)) rest.erase(at, w.size());
    }
    // A '\' is let through because without_continuation takes only one off the end of a line.
    for (const char c : rest)
        if (!is_blank(c) && c != '{' && c != '}' && c != '\\') return false;
    return true;
}

std::string_view without_continuation(std::string_view line)
{
    // Only a '\' that is the very last character counts, the same test odd_macro uses to tell
    // whether a directive goes on.
    if (!line.empty() && line.back() == '\\') line.remove_suffix(1);
    return line;
}

} // namespace

std::size_t macro_replacement(std::string_view line)
{
    if (directive_word(line) != "define") return std::string_view::npos;
    std::size_t i = line.find("define") + 6;
    while (i < line.size() && is_blank(line[i])) ++i;
    while (i < line.size() && is_word(line[i])) ++i;
    // No blanks are skipped between the name and this test: in "#define A (x)" the '(' already
    // belongs to the replacement, while in "#define A(x)" it opens the parameters.
    if (i < line.size() && line[i] == '(') {
        const std::size_t close = line.find(')', i);
        if (close == std::string_view::npos) return std::string_view::npos; // the parameters go on below
        i = close + 1;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    // For an empty replacement this is the line's size, not npos, so "#define A" still counts as a
    // definition.
    return i;
}

std::optional<std::size_t> close_within(std::string_view line, std::size_t end)
{
    const std::size_t open = line.substr(0, end).rfind('{');
    // The '}' is looked for in the whole line, even past `end`.
    if (open != std::string_view::npos && line.find('}', open) != std::string_view::npos) return std::nullopt;
    if (open != std::string_view::npos) {
        std::size_t before = open;
        while (before > 0 && is_blank(line[before - 1])) --before;
        const bool initializer = before > 0 && line[before - 1] == '=';
        // Stopping at k + 1 < end keeps line[k + 1] within the code. In "{ a, b , c" the blank at
        // 6 stands before the ',' at 7, so 7 is returned and the '}' put there gives "{ a, b },
        // c".
        for (std::size_t k = open + 1; k + 1 < end; ++k) {
            if (!is_blank(line[k])) continue;
            // A list's items, not statements, before the ';'.
            const std::string_view items = line.substr(open + 1, k - open);
            const bool list = initializer || (items.find(',') != std::string_view::npos && items.find(';') == std::string_view::npos);
            // "a; ;": a statement's end, and a ';' after the blank the '}' left ("{ a; };").
            const std::size_t prev = line.find_last_not_of(" \t", k);
            const bool after_statement = prev != std::string_view::npos && line[prev] == ';';
            if (line[k + 1] == ',' || ((list || after_statement) && line[k + 1] == ';')) return k + 1;
            // Exactly two blanks between code: "struct { a;  b;" has them at 11 and 12, and a '}'
            // put at 12 gives "struct { a; } b;". Three or more do not match, nor do blanks before
            // a '\'.
            if (k >= 2 && is_blank(line[k - 1]) && !is_blank(line[k - 2]) && !is_blank(line[k + 1]) && line[k + 1] != '\\') return k;
        }
    }
    // Counting starts after the '{', so the first ')' that takes the count below zero closes a '('
    // from before it. "({ a; )" returns 6, the place of that ')'. With no blank before it the
    // search gives up.
    int parens = 0;
    for (std::size_t k = open == std::string_view::npos ? 0 : open + 1; k < end; ++k) {
        if (line[k] == '(') ++parens;
        if (line[k] == ')' && --parens < 0) {
            if (k > 0 && is_blank(line[k - 1])) return k;
            break;
        }
    }
    return std::nullopt;
}

std::optional<OddMacro> odd_macro(const ScanRules& rules, const ReadHintLines& read)
{
    LineReader reader(rules);
    LineFacts f;
    std::int64_t total = 0;
    std::int64_t depth = 0;
    int odd = 0;
    OddMacro found;
    OddMacro at;         // the directive being read
    bool defines = false; // it is a definition
    bool within = false;  // its line before ended with '\'
    std::string replaced; // the replacement so far
    bool whole = true;
    const bool read_all = read([&](std::string_view text) {
        if (!reader.read(text, f)) return whole = false;
        std::int64_t balance = 0;
        for (const auto& [byte, brace] : *f.braces) balance += brace == '{' ? 1 : -1;
        // Two '}' without partner, or a second definition that does not
        // balance: no one definition holds the difference.
        for (const auto& [byte, brace] : *f.braces)
            if ((depth += brace == '{' ? 1 : -1) < -1) return whole = false;
        total += balance;
        if (!f.directive) return true;
        // Each directive starts afresh here, and its further lines only add to `at` and
        // `replaced`.
        if (!within) {
            at = OddMacro{};
            at.first = f.number;
            at.body = macro_replacement(text);
            defines = at.body != std::string_view::npos;
            if (defines) {
                at.lead = text.find('#');
                at.text.assign(text);
                // The first line's text and braces are copied, since one_line_macro_hint needs
                // them after reading has moved on.
                at.braces = *f.braces;
                // The end of the code, before a comment, the blanks and a '\'.
                std::size_t end = without_continuation(text).size();
                while (end > 0 && ((*f.marks)[end - 1] == Mark::comment || is_blank(text[end - 1]))) --end;
                at.end = end;
                replaced.assign(without_continuation(text.substr(at.body)));
            }
        } else if (defines) {
            replaced.append(without_continuation(text));
        }
        at.balance += balance;
        at.last = f.number;
        within = !text.empty() && text.back() == '\\';
        // A definition is judged only at its last line, so braces that balance across its lines
        // are not held against it.
        if (!within && defines && at.balance != 0) {
            found = at;
            if (++odd > 1 || braces_only(replaced)) return whole = false;
        }
        return true;
    });
    // The macro must account for the whole difference: one with two '{' too many in a text that is
    // one off is refused, as is any pair of differences that cancel out.
    if (!read_all || !whole || odd != 1 || (total != 1 && total != -1) || found.balance != total) return std::nullopt;
    return found;
}

ReadHintLines macro_body(const ReadHintLines& read, const OddMacro& m)
{
    // The closure holds its own copies of `read` and `m`, as it is called after this function has
    // returned.
    return [read, m](const HintLineVisitor& visit) {
        std::int64_t n = 0;
        bool going = true;
        // Declared outside the visitor because `line` becomes a view into it and must stay valid
        // during visit.
        std::string first;
        read([&](std::string_view line) {
            if (++n < m.first) return true;
            if (n == m.first) {
                first.assign(line.substr(0, m.lead));
                first.append(line.substr(m.body));
                line = first;
            }
            going = visit(without_continuation(line));
            return going && n < m.last;
        });
        // The visitor above returns false at m.last even when all went well, so the result of
        // `read` is not passed on.
        return true;
    };
}

std::optional<BraceHint> one_line_macro_hint(const OddMacro& m)
{
    const std::string_view text = m.text;
    if (m.balance > 0) {
        // With no code after the name there is nothing a '}' could close.
        if (m.end <= m.body) return std::nullopt;
        // "do {  while (0)": before its "while".
        const std::size_t open = m.braces.empty() ? 0 : m.braces.back().first;
        const std::size_t w = text.rfind("while");
        // The "while" must be a whole word after the line's last brace. One before that brace
        // belongs to the body, not to the end of the "do".
        if (w != std::string_view::npos && w > open && w > 0 && is_blank(text[w - 1]) && (w + 5 == text.size() || !is_word(text[w + 5]))
            && text.substr(m.body).starts_with("do"))
            return BraceHint{'}', m.first, HintSpot::in_line, position_in_line(text, m.first, w)};
        if (const auto k = close_within(text, m.end)) return BraceHint{'}', m.first, HintSpot::in_line, position_in_line(text, m.first, *k)};
        return BraceHint{'}', m.first, HintSpot::line_end, position_in_line(text, m.first, m.end)};
    }
    // The '}' that closes nothing, with no brace before it.
    std::size_t close = std::string_view::npos;
    for (const auto& [byte, brace] : m.braces) {
        // Braces before the replacement are not the macro's own.
        if (byte < m.body) continue;
        if (brace == '{') return std::nullopt;
        close = byte;
        break;
    }
    if (close == std::string_view::npos) return std::nullopt;
    // At the start of the replacement, or after its "do".
    std::size_t at = m.body;
    // In "do  f(); } while (0)" the place moves past "do" and both blanks to the 'f', so the '{'
    // comes after the "do" and not before it.
    if (text.substr(at).starts_with("do") && at + 2 < text.size() && is_blank(text[at + 2])) {
        at += 2;
        while (at < text.size() && is_blank(text[at])) ++at;
    }
    if (at > close) at = close;
    return BraceHint{'{', m.first, HintSpot::in_line, position_in_line(text, m.first, at)};
}

} // namespace mirutona::hint
