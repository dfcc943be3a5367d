// SPDX-License-Identifier: MIT
// What one reading of the text tells the fix about a note's place.
#include "core/hint/fix_reading.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/hint/line_facts.h"

namespace mirutona::hint {

bool is_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string_view leading_blanks(std::string_view s)
{
    std::size_t n = 0;
    while (n < s.size() && is_blank(s[n])) ++n;
    return s.substr(0, n);
}

bool all_blank(std::string_view s) { return leading_blanks(s).size() == s.size(); }

std::string_view first_word(std::string_view code)
{
    std::size_t n = 0;
    while (n < code.size() && is_word(code[n])) ++n;
    return code.substr(0, n);
}

bool follows_close(std::string_view code)
{
    const std::string_view w = first_word(code);
    if (w == "else" || w == "catch" || w == "finally") return true;
    if (w != "while") return false;
    const std::size_t end = code.find_last_not_of(" \t");
    return end != std::string_view::npos && code[end] == ';';
}

std::string_view directive_word(std::string_view line)
{
    std::string_view code = line.substr(leading_blanks(line).size());
    if (!code.starts_with('#')) return {};
    code.remove_prefix(1);
    return first_word(code.substr(leading_blanks(code).size()));
}

bool is_cplusplus_if(std::string_view line)
{
    // "#ifdef __cplusplus", "#if defined __cplusplus", not "#endif /* __cplusplus */".
    return directive_word(line).starts_with("if") && line.find("__cplusplus") != std::string_view::npos;
}

bool ends_condition(std::string_view word) { return word == "endif" || word == "else" || word.starts_with("elif"); }

bool is_endif(std::string_view line) { return directive_word(line) == "endif"; }

Seen read_seen(const ScanRules& rules, const ReadHintLines& read, std::int64_t target, std::int64_t only_after)
{
    Seen s;
    s.target = target;
    LineReader reader(rules);
    LineFacts f;
    // Candidates for `last`, kept while the target is not reached.
    std::int64_t last = 0;
    std::string last_text;
    std::size_t last_end = 0;
    bool last_opens = false;
    std::string last_statement;
    std::int64_t since_last = 0;
    std::vector<std::string> after_last;
    // The candidates become the seen `last` at the target, or at the end for no target.
    const auto keep_last = [&] {
        s.last = last;
        s.last_text = last_text;
        s.last_end = last_end;
        s.last_opens = last_opens;
        s.last_statement = last_statement;
        s.braces_since_last = since_last;
        s.after_last = after_last;
    };
    std::string prev;
    std::vector<std::int64_t> open_lines; // where each open block opened
    std::vector<bool> extern_c;           // and whether an extern "C" opened it
    std::vector<std::int64_t> ifs;        // where each "#if…" around the line is
    std::int64_t last_code = 0;           // the last line of code
    std::int64_t prev_margin_close = 0;   // the last line "}"
    std::int64_t prev_empty = 0;          // the last empty line
    bool after_cplusplus = false;
    std::size_t comment_indent = 0; // of the line the last comment began on
    std::vector<std::pair<std::string, std::int64_t>> begun; // "…BEGIN…" macros alone and the last line of each
    // Whether the macro `name` ends one begun after the innermost open block opened.
    const auto ends_inner_macro = [&](std::string_view name) {
        const std::size_t end = name.find("END");
        if (end == std::string_view::npos || open_lines.empty()) return false;
        std::string begin(name);
        begin.replace(end, 3, "BEGIN");
        const auto b = std::find_if(begun.begin(), begun.end(), [&](const auto& m) { return m.first == begin; });
        return b != begun.end() && b->second > open_lines.back();
    };
    bool in_directive = false; // the line before ended a directive's line with '\\'
    bool past = false; // from a target that is not code, over blank lines and "#endif"s of conditions inside the block
    // Past the "#else" or "#endif" of a condition that began before the
    // innermost open block, after lines of that block: its '}' comes before
    // that line, none after (while it is the innermost; not so the '{' of an
    // extern "C" between "#ifdef __cplusplus" and "#endif").
    std::size_t sealed = 0; // the depth of the block, or 0
    const auto is_sealed = [&] { return sealed != 0 && sealed == open_lines.size(); };
    const bool ok = read([&](std::string_view text) {
        if (!reader.read(text, f)) return false;
        const std::int64_t n = f.number;
        s.lines = n;
        if (s.reached && n > target && s.following.size() < 6) s.following.emplace_back(text);
        if (s.reached && n > target && f.code) s.code_after_target = true;
        if (s.reached && n == target + 1) {
            s.next.assign(text);
            s.has_next = true;
        } else if (s.reached && n == target + 2) {
            s.after_next.assign(text);
            s.has_after_next = true;
        }
        const std::string_view blanks = leading_blanks(text);
        if (n == target) {
            s.reached = true;
            s.closing = s.open.empty() ? std::string() : s.open.back();
            s.line.assign(text);
            s.prev = prev;
            s.line_code = f.code;
            s.line_first = f.first;
            s.line_end = f.end;
            keep_last();
            past = !f.code && !is_sealed();
        }
        if (n == target - 1) prev.assign(text);
        if (f.code && !f.macro && !f.continued) s.statement.assign(blanks);
        if (n == target) s.statement_at = s.statement;
        // Habits.
        if (f.code) {
            const std::string_view code = text.substr(f.first, f.end - f.first);
            const int inner = s.statement.empty() ? 0 : 1;
            if (code == "{") ++s.alone_open[inner];
            else if (code.size() > 1 && code.back() == '{') ++(is_blank(code[code.size() - 2]) ? s.spaced_open : s.tight_open)[inner];
            if (code.size() > 1 && code[0] == '}' && follows_close(code.substr(1))) ++s.tight_follow;
            else if (code.size() > 2 && code[0] == '}' && is_blank(code[1]) && follows_close(code.substr(code.find_first_not_of(" \t", 1))))
                ++s.spaced_follow;
            else if (s.last_was_alone_close && follows_close(code)) ++s.alone_follow;
            s.last_was_alone_close = code == "}";
        }
        // Macros alone that begin something, where they stand.
        if (f.macro) {
            const std::string_view name = text.substr(f.first, f.end - f.first);
            if (name.find("BEGIN") != std::string_view::npos) {
                // The last line of each name, of a few names.
                const auto known = std::find_if(begun.begin(), begun.end(), [&](const auto& b) { return b.first == name; });
                if (known != begun.end()) known->second = n;
                else if (begun.size() < 16) begun.emplace_back(name, n);
            }
        }
        if (f.code) last_code = n;
        const std::string_view word = directive_word(text);
        if (ends_condition(word)) {
            if (prev_margin_close == n - 1) ++s.close_then_condition;
            else if (prev_margin_close == n - 2 && prev_empty == n - 1) ++s.close_blank_condition;
        }
        if (text == "}") prev_margin_close = n;
        if (text.empty()) prev_empty = n;
        // The blocks and the indentation each answers to.
        for (const auto& [at, brace] : *f.braces) {
            if (brace == '{') {
                const bool own = f.code && at == f.first;
                s.open.emplace_back(f.code && !own ? s.statement : std::string(blanks));
                open_lines.push_back(n);
                extern_c.push_back(opens_linkage(f));
            } else if (!s.open.empty()) {
                s.open.pop_back();
                open_lines.pop_back();
                extern_c.pop_back();
                if (open_lines.size() < sealed) sealed = 0;
            }
        }
        // Preprocessor conditions: a '}' goes before the "#else" or "#endif"
        // of a condition that began before its block.
        // Nor after a line that starts a condition, or any other directive
        // but the "#endif" of a condition within its block: the block's last
        // line is code, the directives after it belong to what follows.
        bool outer_condition = false;
        bool inner_endif = false;
        const std::string_view directive = text.substr(blanks.size());
        // The further lines of a directive ("#define f(x) \\") are no lines a '}' follows either.
        const bool directive_line = in_directive || directive.starts_with('#');
        if (in_directive) outer_condition = true;
        in_directive = directive_line && !text.empty() && text.back() == '\\';
        if (directive.starts_with('#')) {
            if (word == "if" || word == "ifdef" || word == "ifndef") {
                ifs.push_back(n);
            } else if ((word == "endif" || word == "else" || word == "elif") && !ifs.empty()) {
                outer_condition = !open_lines.empty() && ifs.back() < open_lines.back();
                if (outer_condition && last > open_lines.back() && !is_sealed()) sealed = open_lines.size();
                // One around code of the block: "#if A", "  f ();", "#endif", "}".
                inner_endif = word == "endif" && !open_lines.empty() && !outer_condition && last_code > ifs.back();
                if (word == "endif") ifs.pop_back();
            }
            if (word != "endif" || !inner_endif) outer_condition = true;
        }
        // A comment alone there is what "} /* extern "C" */" left.
        const bool comment_alone = !f.text && !all_blank(text);
        if (after_cplusplus && (all_blank(text) || comment_alone || word == "endif")) {
            s.cplusplus_close = n;
            s.cplusplus_blank = word != "endif";
        }
        after_cplusplus = is_cplusplus_if(text);
        // Past the target: the "#endif" of a condition inside the block
        // comes before the block's '}', as it would before the target.
        if (past) {
            // Inside a condition that began inside the block ("#else",
            // "#  error …", the code of another branch), up to its "#endif".
            const bool within = !ifs.empty() && !open_lines.empty() && ifs.back() > open_lines.back();
            if (!f.braces->empty()) {
                past = false;
            } else if (inner_endif) {
                s.past_last = n;
                s.past_last_size = text.size();
                s.past_after.clear();
            } else if (all_blank(text)) {
                if (s.past_last && s.past_after.size() < 2) s.past_after.emplace_back(text);
            } else if (!within) {
                past = false;
            }
        }
        // The line a '}' would follow.
        if (n < target || target == 0) {
            const bool blank = all_blank(text);
            const bool comment_only = !blank && !f.code && f.marks && text[blanks.size()] != '#'
                                      && (*f.marks)[blanks.size()] == hint::Mark::comment;
            const std::size_t closing_depth = s.open.size();
            // A comment's further lines count as deep as its first.
            const std::string_view rest = text.substr(blanks.size());
            const bool continued_comment = comment_only && !rest.starts_with("/*") && !rest.starts_with("//");
            if (!continued_comment) comment_indent = blanks.size();
            // Deeper than the continuation of a comment at the opener's indentation (" * …").
            const bool deep_comment = comment_only && closing_depth > 0
                                      && (continued_comment ? comment_indent > s.open.back().size() + 1
                                                            : blanks.size() > s.open.back().size() + 1);
            // A macro alone is no line a '}' follows, but one that ends
            // what a macro began inside the block ("…_END_NAMESPACE_…" after
            // its "…_BEGIN_NAMESPACE_…").
            const bool closing_macro = f.macro && ends_inner_macro(text.substr(f.first, f.end - f.first));
            // Nor after a label ("private:", "case 1:"): a block's last line is a statement.
            const bool label = f.code && f.label && !f.flat && !f.macro;
            if (!blank && (!comment_only || deep_comment) && !outer_condition && !is_sealed() && (!f.macro || closing_macro) && !label
                && n > only_after) {
                last = n;
                last_text.assign(text);
                last_end = f.code ? f.end : text.size();
                int excess = 0;
                for (const auto& brace : *f.braces) excess += brace.second == '{' ? 1 : -1;
                last_opens = excess > 0;
                last_statement = s.statement;
                since_last = 0;
                after_last.clear();
            } else {
                since_last += static_cast<std::int64_t>(f.braces->size());
                if (after_last.size() < 2) after_last.emplace_back(text);
            }
        }
        return true;
    });
    s.closing_at_end = s.open.empty() ? std::string() : s.open.back();
    if (!extern_c.empty() && extern_c.back()) s.extern_c_at_end = open_lines.back();
    if (!ok) s.lines = -1;
    if (target == 0) keep_last();
    return s;
}

} // namespace mirutona::hint
