// SPDX-License-Identifier: MIT
#include "core/hint/brace_fix.h"

#include <algorithm>
#include <vector>

#include "core/hint/fix_reading.h"
#include "core/hint/line_facts.h"
#include "core/hint/macro_hint.h"

namespace mirutona {

namespace {

using hint::LineFacts;
using hint::LineReader;
using hint::Seen;
using hint::all_blank;
using hint::first_word;
using hint::follows_close;
using hint::is_blank;
using hint::is_cplusplus_if;
using hint::directive_word;
using hint::ends_condition;
using hint::is_endif;
using hint::is_word;
using hint::read_seen;
using hint::leading_blanks;

// One change: from (line, byte) up to (end_line, end_byte) is replaced by
// `insert`, where '\n' stands for the file's line break.
struct Edit {
    std::int64_t line = 0;
    std::size_t byte = 0;
    std::int64_t end_line = 0;
    std::size_t end_byte = 0;
    std::string insert;
};

Edit insertion(std::int64_t line, std::size_t byte, std::string text) { return Edit{line, byte, line, byte, std::move(text)}; }

// Whether the text balances with the edit made.
bool balances_with(const ScanRules& rules, const ReadHintLines& read, const Edit& e)
{
    LineReader reader(rules);
    LineFacts f;
    std::int64_t depth = 0;
    bool fine = true;
    const auto take = [&](std::string_view line) {
        if (!reader.read(line, f)) return false;
        for (const auto& brace : *f.braces) {
            if (brace.second == '{') {
                ++depth;
            } else if (--depth < 0) {
                return fine = false;
            }
        }
        return true;
    };
    std::int64_t n = 0;
    std::string head;
    bool placed = false;
    const bool ok = read([&](std::string_view text) {
        ++n;
        if (n < e.line || n > e.end_line) return take(text);
        if (n == e.line) head.assign(text.substr(0, std::min(e.byte, text.size())));
        if (n < e.end_line) return true;
        std::string joined = head + e.insert;
        joined.append(text.substr(std::min(e.end_byte, text.size())));
        placed = true;
        for (std::size_t from = 0;;) {
            const std::size_t nl = joined.find('\n', from);
            if (!take(std::string_view(joined).substr(from, nl == std::string::npos ? std::string::npos : nl - from))) return false;
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        return true;
    });
    return ok && fine && placed && depth == 0;
}

// The line's text at the place where a brace goes with the blanks the place
// already has: "if (x) " takes "{" after its blank, "if (x)" takes " {".
Edit open_at_end(std::int64_t line, std::string_view text, std::size_t end, bool spaced)
{
    if (spaced && end + 1 == text.size() && is_blank(text[end])) return insertion(line, end + 1, "{");
    // An array that opens an argument: "@SuiteClasses({".
    if (end > 0 && text[end - 1] == '(') return insertion(line, end, "{");
    return insertion(line, end, spaced ? " {" : "{");
}

Edit open_in_line(std::int64_t line, std::string_view text, std::size_t byte, std::string_view prev, std::string_view next)
{
    // A row of a table whose rows begin "{ " where this one begins " ".
    const std::size_t lead = leading_blanks(text).size();
    const auto row = [&](std::string_view other) {
        return other.size() > lead && other.substr(0, lead - 1) == text.substr(0, lead - 1) && other.substr(lead - 1, 2) == "{ ";
    };
    if (byte == lead && lead > 0 && text[lead - 1] == ' ' && (row(prev) || row(next))) return insertion(line, lead - 1, "{");
    // An array in an argument: "@Target({A, B})", "f(new int[]{1, 2})".
    if (byte > 0 && byte < text.size() && (text[byte - 1] == '(' || (text[byte - 1] == ']' && !is_blank(text[byte]))))
        return insertion(line, byte, "{");
    // "f() const { return x; }" that lost its '{' kept the blanks on both sides.
    const std::size_t close = text.find('}', byte);
    for (std::size_t p = std::min(close, text.size()); p > byte + 1; --p) {
        if (p < text.size() && text[p - 1] == ' ' && text[p - 2] == ' ' && text[p] != ' ') return insertion(line, p - 1, "{");
    }
    // "{ a, b }," that lost its '{' kept the blank after it.
    if (byte > 0 && byte < text.size() && text[byte - 1] == ' ' && text[byte] != '}') return insertion(line, byte - 1, "{");
    return insertion(line, byte, byte < text.size() && (text[byte] == '}' || is_blank(text[byte])) ? "{" : "{ ");
}

// The line without the blanks around it.
std::string_view trimmed(std::string_view line)
{
    line.remove_prefix(leading_blanks(line).size());
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

// Where a '}' goes back on a line that closed a block with it ("};", "} Name;").
std::optional<std::size_t> close_goes(std::string_view text, const std::string& ws)
{
    const std::string_view lead = leading_blanks(text);
    const std::string_view code = text.substr(lead.size());
    if (code.empty() || code.back() != ';' || code.find_first_of("(){}=") != std::string_view::npos) return std::nullopt;
    if (lead == ws && code[0] == ';') return lead.size();
    // The blank "} " left: a space, never a tab of the block's own indentation, before a name.
    const std::string_view w = first_word(code);
    if (lead.size() == ws.size() + 1 && lead.starts_with(ws) && lead.back() == ' ' && (is_word(code[0]) || code[0] == '*')
        && w != "return" && w != "break" && w != "continue" && w != "goto")
        return ws.size();
    return std::nullopt;
}

// A line that goes on with a head: "throws …", "extends …", or after a ',' any list of names.
bool continues_head(std::string_view line, bool listed)
{
    const std::string_view code = line.substr(leading_blanks(line).size());
    const std::string_view w = first_word(code);
    return (listed || w == "throws" || w == "extends" || w == "implements" || w == "permits") && !code.empty()
           && code.find("//") == std::string_view::npos
           && code.find("/*") == std::string_view::npos && code.find_first_of("{};") == std::string_view::npos;
}

bool spaced(const Seen& s) { return s.spaced_open[0] + s.spaced_open[1] >= s.tight_open[0] + s.tight_open[1]; }

// A declaration of an old-style (K&R) function's parameters: "int argc;",
// "char *argv[];", "int (*f)();".
bool is_parameter_declaration(std::string_view line)
{
    const std::string_view code = line.substr(leading_blanks(line).size());
    const std::size_t end = code.find_last_not_of(" \t\f\v");
    if (code.empty() || end == std::string_view::npos || code[end] != ';' || !(is_word(code[0]))) return false;
    const std::string_view w = first_word(code);
    if (w == "return" || w == "break" || w == "continue" || w == "goto") return false;
    const std::size_t paren = code.find('(');
    return code.find_first_of("{}=\"'") == std::string_view::npos && code.find("//") == std::string_view::npos
           && code.find("/*") == std::string_view::npos && code.find_first_of(" \t") != std::string_view::npos
           && (paren == std::string_view::npos || (paren + 1 < code.size() && code[paren + 1] == '*'));
}

// How many lines after an old-style function's head ("main(argc, argv)":
// names without types) declare its parameters (its '{' comes after them); 0
// for any other line.
std::size_t parameter_declarations(const Seen& s)
{
    const std::string_view head = s.line;
    const std::size_t end = head.find_last_not_of(" \t\f\v");
    if (end == std::string_view::npos || head[end] != ')' || head.find(';') != std::string_view::npos) return 0;
    const std::size_t open = head.rfind('(', end);
    if (open == std::string_view::npos || open == 0 || !is_word(head[open - 1])) return 0;
    const std::string_view w = first_word(head.substr(leading_blanks(head).size()));
    if (w == "if" || w == "while" || w == "for" || w == "switch") return 0;
    std::string_view names = head.substr(open + 1, end - open - 1);
    if (names.find_first_not_of(" \t") == std::string_view::npos) return 0;
    while (!names.empty()) {
        const std::size_t comma = std::min(names.find(','), names.size());
        const std::string_view name = trimmed(names.substr(0, comma));
        if (name.empty() || name == "void" || !std::all_of(name.begin(), name.end(), is_word)) return 0;
        names.remove_prefix(std::min(comma + 1, names.size()));
    }
    std::size_t k = 0;
    while (k < s.following.size() && is_parameter_declaration(s.following[k])) ++k;
    return k;
}

// A '{' for the head line of the note, or a '}' before the note's line.
std::optional<Edit> file_edit(const BraceHint& hint, const Seen& s)
{
    if (hint.brace == '{') {
        const std::size_t byte = static_cast<std::size_t>(hint.at.byte - 1);
        if (byte > s.line.size()) return std::nullopt;
        if (hint.spot == HintSpot::in_line) return open_in_line(hint.line, s.line, byte, s.prev, s.next);
        // In a text that writes '{' alone: the blanks it left past comments
        // and directives ("/* Tests.  */", "  "; "#undef f", "").
        const int inner_at = s.statement_at.empty() ? 0 : 1;
        if (byte == s.line.size() && s.alone_open[inner_at] > s.spaced_open[inner_at] + s.tight_open[inner_at]) {
            bool directives = false;
            for (std::size_t k = 0; k < s.following.size(); ++k) {
                const std::string& t = s.following[k];
                const std::string_view code = trimmed(t);
                const auto at = hint.line + 1 + static_cast<std::int64_t>(k);
                if (!t.empty() && code.empty()) return insertion(at, t.size(), "{");
                if (t.empty()) {
                    if (directives) return insertion(at, 0, "{");
                    continue;
                }
                if (code.starts_with('#')) directives = true;
                else if (!code.starts_with("/*") && !code.starts_with("//") && !code.starts_with('*')) break;
            }
        }
        // A head that ends with its code, then a line of blanks: the '{' stood
        // alone there and left them behind ("int main ()", "", "    int i;").
        // An empty line keeps a function's '{' at the margin, and a block of
        // its own after a statement that ended at the statement's indentation.
        if (byte == s.line.size() && s.has_next && all_blank(s.next)) {
            const bool own_block = s.next.empty() && trimmed(s.line).ends_with(';');
            return insertion(hint.line + 1, s.next.size(), own_block ? std::string(leading_blanks(s.line)) + "{" : "{");
        }
        // An old-style head: the '{' after its parameters' declarations, on
        // the blanks it left or on a line of its own.
        if (const std::size_t k = parameter_declarations(s); k > 0) {
            const auto after = hint.line + static_cast<std::int64_t>(k);
            if (k < s.following.size() && all_blank(s.following[k])) return insertion(after + 1, s.following[k].size(), "{");
            return insertion(after, s.following[k - 1].size(), "\n{");
        }
        const int inner = s.statement_at.empty() ? 0 : 1;
        if (s.alone_open[inner] > s.spaced_open[inner] + s.tight_open[inner]) {
            // A '{' of its own line: where it left blanks, there again.
            if (s.has_next && !s.next.empty() && all_blank(s.next)) return insertion(hint.line + 1, s.next.size(), "{");
            return insertion(hint.line, s.line.size(), "\n" + s.statement_at + "{");
        }
        // A head that goes on with "throws …" or "extends …" takes its '{' at the end of that.
        for (std::size_t k = 0; k < s.following.size() && continues_head(s.following[k], k > 0); ++k) {
            const std::string& next = s.following[k];
            const std::size_t end = next.find_last_not_of(" \t\f\v") + 1;
            if (next[end - 1] != ',') return open_at_end(hint.line + 1 + static_cast<std::int64_t>(k), next, end, spaced(s));
        }
        return open_at_end(hint.line, s.line, byte, spaced(s));
    }
    const std::string& ws = hint.spot == HintSpot::line_end || !s.line_code ? s.closing_at_end : s.closing;
    if (s.line_code && hint.spot == HintSpot::line_start) {
        const std::string_view text = s.line;
        const std::string_view lead = leading_blanks(text);
        const std::string_view code = text.substr(s.line_first);
        // "} else", "} Name;", "} while (…);" that lost only its '}'.
        if (lead.size() == ws.size() + 1 && lead.starts_with(ws) && lead.back() == ' ') return insertion(hint.line, ws.size(), "}");
        if (!code.empty() && (code[0] == ';' || code[0] == ',' || code[0] == ')')) return insertion(hint.line, s.line_first, "}");
        if (follows_close(code)) {
            if (s.tight_follow > s.spaced_follow + s.alone_follow) return insertion(hint.line, s.line_first, "}");
            if (s.spaced_follow > s.alone_follow) return insertion(hint.line, s.line_first, "} ");
            return insertion(hint.line, 0, ws + "}\n");
        }
    }
    // An extern "C" closes after its "#ifdef __cplusplus": when nothing but
    // blanks came since the block's last line, or, after the last line of
    // code, when it is the block left open.
    const bool after_block = (!s.line_code || hint.spot == HintSpot::line_end) && s.cplusplus_close > s.last && s.braces_since_last == 0
                             && s.last != 0;
    const bool extern_c_left = (s.target == 0 || (!s.line_code && !s.code_after_target)) && s.extern_c_at_end != 0
                               && s.cplusplus_close > s.extern_c_at_end;
    if (after_block || extern_c_left) return insertion(s.cplusplus_close, 0, s.cplusplus_blank ? ws + "}" : ws + "}\n");
    if (!s.line_code && s.target != 0) {
        // The '}' of an extern "C" kept for C++ only: "#ifdef __cplusplus", "}", "#endif".
        const auto inside = [&](std::int64_t line, const std::string& after) -> std::optional<Edit> {
            if (after.empty()) return insertion(line + 1, 0, ws + "}");
            if (is_endif(after)) return insertion(line + 1, 0, ws + "}\n");
            return std::nullopt;
        };
        if (is_cplusplus_if(s.line) && s.has_next) {
            if (auto e = inside(s.target, s.next)) return e;
        }
        if (all_blank(s.line) && s.has_next && is_cplusplus_if(s.next) && s.has_after_next) {
            if (auto e = inside(s.target + 1, s.after_next)) return e;
        }
    }
    // After the "#endif"s of conditions inside the block, on the blanks it left or a line of its own.
    if (s.past_last != 0 && s.braces_since_last == 0) {
        if (!s.past_after.empty() && s.past_after.front() == ws) return insertion(s.past_last + 1, ws.size(), "}");
        if (!s.past_after.empty()) return insertion(s.past_last + 1, 0, ws + "}\n");
        return insertion(s.past_last, s.past_last_size, "\n" + ws + "}");
    }
    // A line of its own, just after the block's last line.
    if (s.last == 0) return insertion(hint.line, 0, ws + "}\n");
    if (s.braces_since_last != 0) return s.line_code ? insertion(hint.line, 0, ws + "}\n") : std::optional<Edit>{};
    // "};" or "} Name;" that lost its '}', or "} // end of …".
    if (s.braces_since_last == 0) {
        if (const auto at = close_goes(s.last_text, ws)) return insertion(s.last, *at, "}");
        // The line after the last may be the note's own, a comment.
        const bool next_is_target = s.after_last.empty() && !s.line_code && s.target == s.last + 1;
        if (!s.after_last.empty() || next_is_target) {
            const std::string& next = next_is_target ? s.line : s.after_last.front();
            const std::string_view lead = leading_blanks(next);
            const std::string_view rest = std::string_view(next).substr(lead.size());
            if (lead.size() == ws.size() + 1 && lead.starts_with(ws) && (rest.starts_with("//") || rest.starts_with("/*")))
                return insertion(s.last + 1, ws.size(), "}");
        }
    }
    // A '}' lost from within its line ("{ a, b },", "{ f(); }  // …") left two blanks.
    if (s.last_opens && s.braces_since_last == 0) {
        // A row of a table ("{"add", 1},", "{ "a",  "b" ,") whose next row
        // ends "},": before its ','.
        const std::string_view row = trimmed(s.last_text);
        const bool next_is_target = s.after_last.empty() && s.target == s.last + 1;
        const std::string_view next = trimmed(next_is_target ? s.line : s.after_last.empty() ? std::string_view() : s.after_last.front());
        if (row.size() > 2 && row.front() == '{' && row.back() == ',' && row.find('}') == std::string_view::npos && next.size() > 2
            && next.front() == '{' && next.ends_with("},"))
            return insertion(s.last, s.last_text.find_last_of(','), "}");
        const std::size_t from = s.last_text.rfind('{');
        // Not the run of blanks that lines up a table's columns ("{ "a",   b },").
        const std::size_t gap = s.last_text.find("  ", from == std::string::npos ? 0 : from);
        const bool column = gap != std::string::npos && gap + 2 < s.last_text.size() && is_blank(s.last_text[gap + 2]);
        if (gap != std::string::npos && gap + 2 < s.last_text.size() && !column) return insertion(s.last, gap + 1, "}");
        // "{ return x; }" or "{ }" that lost its '}' at the end keeps the blank before it.
        if (s.last_text.size() > 1 && s.last_text.back() == ' ' && s.last_end < s.last_text.size()
            && s.last_text.find_last_not_of(" \t") + 2 == s.last_text.size())
            return insertion(s.last, s.last_text.size(), "}");
        // "{ a, b };" that lost its '}' keeps the blank before it.
        for (std::size_t k = (from == std::string::npos ? 0 : from) + 1; k + 1 < s.last_text.size(); ++k) {
            const char c = s.last_text[k + 1];
            if (s.last_text[k] == ' ' && (c == ';' || c == ',' || c == ')')) return insertion(s.last, k + 1, "}");
        }
    }
    std::vector<std::string> after = s.after_last;
    if (!s.line_code && s.target != 0 && after.size() < 2) after.push_back(s.line);
    if (!after.empty()) {
        const std::string& blank = after.front();
        const bool at_end = !s.line_code || hint.spot == HintSpot::line_end;
        // The blanks a lost '}' left behind. At the margin only where an
        // empty line would not part it from what follows: another empty
        // line, or "#endif" or "#else" in a text that writes them next to a
        // '}' at the margin.
        const bool next_to_condition = after.size() > 1 && ends_condition(directive_word(after[1]))
                                       && s.close_then_condition > s.close_blank_condition;
        const bool left = blank == ws && (!ws.empty() || at_end || (after.size() > 1 && after[1].empty()) || next_to_condition);
        if (left) return insertion(s.last + 1, blank.size(), "}");
        return insertion(s.last + 1, 0, ws + "}\n");
    }
    if (s.last == s.target) return insertion(s.last, s.line.size(), "\n" + ws + "}");
    return insertion(s.last, s.last_text.size(), "\n" + ws + "}");
}

// The same as one line's new text.
std::optional<LineFix> line_edit(const BraceHint& hint, const Seen& s)
{
    if (hint.brace == '{') {
        const std::size_t byte = static_cast<std::size_t>(hint.at.byte - 1);
        if (byte > s.line.size()) return std::nullopt;
        if (hint.spot != HintSpot::in_line && byte == s.line.size() && s.has_next && all_blank(s.next))
            return LineFix{hint.line + 1, s.next + "{"};
        if (const std::size_t k = hint.spot == HintSpot::in_line ? 0 : parameter_declarations(s); k > 0) {
            const auto after = hint.line + static_cast<std::int64_t>(k);
            if (k < s.following.size() && all_blank(s.following[k])) return LineFix{after + 1, s.following[k] + "{"};
            return LineFix{after, s.following[k - 1] + " {"};
        }
        const Edit e = hint.spot == HintSpot::in_line ? open_in_line(hint.line, s.line, byte, s.prev, s.next)
                                                      : open_at_end(hint.line, s.line, byte, spaced(s));
        return LineFix{hint.line, s.line.substr(0, e.byte) + e.insert + s.line.substr(e.byte)};
    }
    const std::string& ws = hint.spot == HintSpot::line_end || !s.line_code ? s.closing_at_end : s.closing;
    if (s.line_code && hint.spot == HintSpot::line_start) {
        const std::string_view text = s.line;
        const std::string_view lead = leading_blanks(text);
        const std::string_view code = text.substr(s.line_first);
        if (lead.size() == ws.size() + 1 && lead.starts_with(ws) && lead.back() == ' ')
            return LineFix{hint.line, ws + "}" + s.line.substr(ws.size())};
        if (!code.empty() && (code[0] == ';' || code[0] == ',' || code[0] == ')'))
            return LineFix{hint.line, s.line.substr(0, s.line_first) + "}" + std::string(code)};
        if (follows_close(code)) {
            const bool tight = s.tight_follow > s.spaced_follow + s.alone_follow;
            return LineFix{hint.line, s.line.substr(0, s.line_first) + (tight ? "}" : "} ") + std::string(code)};
        }
    }
    // A line of blanks the lost '}' left behind takes it back.
    // At the left margin only where it left a line between two empty ones.
    if (s.last != 0 && s.braces_since_last == 0 && !s.after_last.empty() && s.after_last.front() == ws
        && (!ws.empty() || (s.after_last.size() > 1 && s.after_last[1].empty())))
        return LineFix{s.last + 1, ws + "}"};
    if (s.last == 0 || s.braces_since_last != 0) return std::nullopt;
    // Otherwise at the end of the block's last line.
    const std::string& text = s.last == s.target ? s.line : s.last_text;
    const std::size_t end = std::min(s.last == s.target && s.line_code ? s.line_end : s.last_end, text.size());
    if (text.substr(0, end).find_first_not_of(" \t\f\v") == std::string::npos) return LineFix{s.last, ws + "}" + text.substr(end)};
    // After the blank the '}' left there ("{ return x; "), else after one of its own.
    if (end < text.size() && text[end] == ' ' && all_blank(text.substr(end)))
        return LineFix{s.last, text.substr(0, end + 1) + "}" + text.substr(end + 1)};
    return LineFix{s.last, text.substr(0, end) + " }" + text.substr(end)};
}

// Whether the rest of a line holds more than blanks and its '\\'.
bool holds_code(std::string_view rest) { return rest.find_first_not_of(" \t\\") != std::string_view::npos; }

// A brace lost in a macro's definition goes back where the line keeps its
// '\\': on the blanks it left before the '\\', or, for a '}' of its own line,
// on a new line that goes on with the macro.
std::optional<Edit> macro_edit(const BraceHint& hint, const ReadHintLines& read)
{
    const std::int64_t first = hint.macro_first, last = hint.macro_last;
    if (first == 0 || hint.line < first || hint.line > last + 1) return std::nullopt;
    std::vector<std::string> lines; // from the line before the note's on
    std::optional<std::string> body_ws; // the indentation of the macro's first line of code
    std::int64_t n = 0;
    read([&](std::string_view text) {
        ++n;
        if (n == first) {
            const std::size_t body = hint::macro_replacement(text);
            if (body != std::string_view::npos && holds_code(text.substr(body))) body_ws = std::string(text.find('#'), ' ');
        }
        if (n == first + 1 && !body_ws) body_ws = std::string(leading_blanks(text));
        if (n >= hint.line - 1) lines.emplace_back(text);
        return n <= hint.line + 1;
    });
    if (hint.line - 1 >= 1 && lines.empty()) return std::nullopt;
    const std::size_t here = hint.line - 1 >= 1 ? 1 : 0;
    if (lines.size() <= here) lines.emplace_back();
    const std::string& text = lines[here];
    const std::size_t byte = static_cast<std::size_t>(hint.at.byte - 1);
    const std::string brace(1, hint.brace);
    // At the end of the code: after the first of the blanks the brace left, else after a blank of its own.
    const auto at_end = [&](std::int64_t line, std::string_view t, std::size_t end) {
        if (end < t.size() && is_blank(t[end]) && (end + 1 == t.size() || is_blank(t[end + 1]) || t[end + 1] == '\\'))
            return insertion(line, end + 1, brace);
        return insertion(line, end, " " + brace);
    };
    // A head whose '{' stood alone below it: on the blanks it left, at the head's indentation.
    const std::string_view below = lines.size() > here + 1 ? std::string_view(lines[here + 1]) : std::string_view();
    if (hint.brace == '{' && hint.spot == HintSpot::line_end && hint.line < last && below.find_last_not_of(" \t\\") == std::string::npos
        && below.ends_with('\\') && below.size() > leading_blanks(text).size() + 1)
        return insertion(hint.line + 1, leading_blanks(text).size(), "{");
    if (hint.spot == HintSpot::line_end && hint.brace == '}' && byte <= text.size())
        if (const auto k = hint::close_within(text, byte)) return insertion(hint.line, *k, "}");
    if (hint.spot == HintSpot::line_end) return byte <= text.size() ? std::optional<Edit>(at_end(hint.line, text, byte)) : std::nullopt;
    if (hint.brace == '{') return byte <= text.size() ? std::optional<Edit>(open_in_line(hint.line, text, byte, lines[0], {})) : std::nullopt;
    if (hint.spot == HintSpot::in_line) { // "do {  while (0)": before the word
        if (byte > text.size()) return std::nullopt;
        if (byte >= 2 && is_blank(text[byte - 1]) && is_blank(text[byte - 2])) return insertion(hint.line, byte - 1, "}");
        return insertion(hint.line, byte, byte >= 1 && is_blank(text[byte - 1]) ? "}" : "} ");
    }
    const std::string& above = lines[0];
    const auto ends_here = [](std::string_view t) { return t.empty() || t.back() != '\\'; };
    // After the macro's last line: a line of blanks the '}' left, else at the end of its code.
    if (hint.line == last + 1) {
        if (const auto k = hint::close_within(above, above.size())) return insertion(hint.line - 1, *k, "}");
        const std::size_t end = above.find_last_not_of(" \t");
        if (end == std::string::npos) return insertion(hint.line - 1, above.size(), "}");
        return at_end(hint.line - 1, above, end + 1);
    }
    const std::string_view lead = leading_blanks(text);
    const std::string_view code = std::string_view(text).substr(lead.size());
    // The macro's last line, the '}' of its own line gone: the blanks it
    // left, or, where the line above went on into an empty line or a
    // directive, a line of its own before it that ends the macro.
    if (hint.line == last && ends_here(text) && code.empty() && !lead.empty()) return insertion(hint.line, lead.size(), "}");
    if (hint.line > first && (code.empty() || code.starts_with('#')) && body_ws)
        return insertion(hint.line, 0, *body_ws + "}\n");
    // The blanks it left on the line above, up to the '\\'.
    const std::size_t end = above.find_last_not_of(" \t\\");
    if (hint.line - 1 > first && end == std::string::npos && !ends_here(above) && above.size() > lead.size() + 1)
        return insertion(hint.line - 1, lead.size(), "}");
    // "} while (0)", "} else" that lost its '}': the blank before the word.
    if ((follows_close(code) || first_word(code) == "while") && !lead.empty() && lead.back() == ' ')
        return insertion(hint.line, lead.size() - 1, "}");
    // From within the line above, where it left blanks.
    if (const auto k = hint::close_within(above, above.size())) return insertion(hint.line - 1, *k, "}");
    return insertion(hint.line, 0, std::string(lead) + "} \\\n");
}

// The brace right at the note's place.
std::optional<Edit> exact_edit(const BraceHint& hint)
{
    return insertion(hint.line, static_cast<std::size_t>(hint.at.byte - 1), std::string(1, hint.brace));
}

std::int64_t target_of(const BraceHint& hint)
{
    // After the last line the note's line is that last line: what a '}' follows is sought up to the end.
    return hint.brace == '}' && hint.spot == HintSpot::line_end ? 0 : hint.line;
}

BraceFix to_fix(const Edit& e, const ReadHintLines& read, std::string_view line_break)
{
    std::string start_line;
    std::string end_line;
    std::int64_t n = 0;
    std::int64_t erase = 0;
    read([&](std::string_view text) {
        ++n;
        if (n == e.line) start_line.assign(text);
        if (n == e.end_line) end_line.assign(text);
        if (n >= e.line && n < e.end_line) erase += static_cast<std::int64_t>(text.size() + line_break.size());
        return n < e.end_line;
    });
    erase += static_cast<std::int64_t>(e.end_byte) - static_cast<std::int64_t>(e.byte);
    BraceFix fix;
    fix.start = position_in_line(start_line, e.line, e.byte);
    fix.end = position_in_line(end_line, e.end_line, e.end_byte);
    fix.erase = erase;
    for (const char c : e.insert) {
        if (c == '\n') fix.insert.append(line_break);
        else fix.insert += c;
    }
    return fix;
}

// The whole line, or the brace and a blank beside it.
std::optional<Edit> remove_edit(std::int64_t line, std::size_t byte, const ScanRules& rules, const ReadHintLines& read,
                                std::int64_t& lines, std::string& text)
{
    const Seen s = read_seen(rules, read, line, 0);
    if (s.lines < line || byte >= s.line.size() || s.line[byte] != '}') return std::nullopt;
    lines = s.lines;
    text = s.line;
    const std::string_view t = s.line;
    const std::size_t after = t.find_first_not_of(" \t\f\v", byte + 1);
    if (leading_blanks(t).size() == byte && after == std::string_view::npos) {
        if (line < s.lines) return Edit{line, 0, line + 1, 0, ""};
        if (line > 1) return Edit{line - 1, s.prev.size(), line, t.size(), ""};
        return Edit{line, 0, line, t.size(), ""};
    }
    if (byte + 1 < t.size() && t[byte + 1] == ' ') return Edit{line, byte, line, byte + 2, ""};
    if (byte > 0 && t[byte - 1] == ' ' && after == std::string_view::npos) return Edit{line, byte - 1, line, byte + 1, ""};
    return Edit{line, byte, line, byte + 1, ""};
}

// A look-alike made its brace: the three bytes of ｛ or ｝ (one character,
// two columns) become one.
BraceFix fullwidth_fix(const BraceHint& hint)
{
    BraceFix fix;
    fix.start = hint.at;
    fix.end = hint.at;
    fix.end.column += 2;
    fix.end.character += 1;
    fix.end.byte += 3;
    fix.erase = 1;
    fix.insert = std::string(1, hint.brace);
    return fix;
}

} // namespace

std::optional<BraceFix> find_brace_fix(const BraceHint& hint, const ScanRules& rules, const ReadHintLines& read,
                                       std::string_view line_break)
{
    if (hint.kind == HintKind::extra)
        return find_remove_fix(hint.line, static_cast<std::size_t>(hint.at.byte - 1), rules, read, line_break);
    if (hint.kind != HintKind::lost) return std::nullopt;
    if (hint.spot == HintSpot::fullwidth) return fullwidth_fix(hint);
    if (const auto edit = hint.exact ? exact_edit(hint) : macro_edit(hint, read))
        return balances_with(rules, read, *edit) ? std::optional<BraceFix>(to_fix(*edit, read, line_break)) : std::nullopt;
    const Seen s = read_seen(rules, read, target_of(hint), 0);
    if (s.lines <= 0 || (target_of(hint) != 0 && !s.reached)) return std::nullopt;
    const auto edit = file_edit(hint, s);
    if (!edit || !balances_with(rules, read, *edit)) return std::nullopt;
    return to_fix(*edit, read, line_break);
}

std::optional<LineFix> find_line_fix(const BraceHint& hint, const ScanRules& rules, const ReadHintLines& read)
{
    if (hint.kind == HintKind::extra) return find_remove_line_fix(hint.line, static_cast<std::size_t>(hint.at.byte - 1), rules, read);
    if (hint.kind != HintKind::lost) return std::nullopt;
    if (hint.spot == HintSpot::fullwidth) {
        std::optional<LineFix> fix;
        std::int64_t n = 0;
        read([&](std::string_view text) {
            if (++n < hint.line) return true;
            const auto byte = static_cast<std::size_t>(hint.at.byte - 1);
            if (byte + 3 <= text.size()) fix = LineFix{n, std::string(text.substr(0, byte)) + hint.brace + std::string(text.substr(byte + 3))};
            return false;
        });
        return fix;
    }
    if (const auto edit = hint.exact ? exact_edit(hint) : macro_edit(hint, read)) {
        // On one line as it is; a new line of its own goes at the end of the line above.
        std::optional<LineFix> fix;
        std::int64_t n = 0;
        const bool own_line = edit->insert.find('\n') != std::string::npos;
        const std::int64_t line = own_line ? edit->line - 1 : edit->line;
        read([&](std::string_view text) {
            if (++n < line) return true;
            if (!own_line) {
                fix = LineFix{n, std::string(text.substr(0, edit->byte)) + edit->insert + std::string(text.substr(edit->byte))};
            } else {
                std::size_t end = text.size();
                if (end > 0 && text[end - 1] == '\\') --end;
                while (end > 0 && is_blank(text[end - 1])) --end;
                fix = LineFix{n, std::string(text.substr(0, end)) + " }" + std::string(text.substr(end))};
            }
            return false;
        });
        if (!fix || line < 1 || !balances_with(rules, read, Edit{fix->line, 0, fix->line, std::string::npos, fix->text})) return std::nullopt;
        return fix;
    }
    const Seen s = read_seen(rules, read, target_of(hint), 0);
    if (s.lines <= 0 || (target_of(hint) != 0 && !s.reached)) return std::nullopt;
    const auto fix = line_edit(hint, s);
    if (!fix || fix->text.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    if (!balances_with(rules, read, Edit{fix->line, 0, fix->line, std::string::npos, fix->text})) return std::nullopt;
    return fix;
}

std::optional<BraceFix> find_remove_fix(std::int64_t line, std::size_t byte, const ScanRules& rules,
                                        const ReadHintLines& read, std::string_view line_break)
{
    std::int64_t lines = 0;
    std::string text;
    const auto edit = remove_edit(line, byte, rules, read, lines, text);
    if (!edit || !balances_with(rules, read, *edit)) return std::nullopt;
    return to_fix(*edit, read, line_break);
}

std::optional<LineFix> find_remove_line_fix(std::int64_t line, std::size_t byte, const ScanRules& rules,
                                            const ReadHintLines& read)
{
    std::int64_t lines = 0;
    std::string text;
    const auto edit = remove_edit(line, byte, rules, read, lines, text);
    if (!edit) return std::nullopt;
    // One line at a time: the brace goes and the line stays, empty if it held the brace alone.
    const std::size_t after = text.find_first_not_of(" \t\f\v", byte + 1);
    const bool alone = leading_blanks(text).size() == byte && after == std::string::npos;
    LineFix fix{line, alone ? std::string() : text.substr(0, edit->line == line ? edit->byte : byte)
                                                  + (edit->end_line == line ? text.substr(std::min(edit->end_byte, text.size())) : "")};
    if (!balances_with(rules, read, Edit{line, 0, line, std::string::npos, fix.text})) return std::nullopt;
    return fix;
}

} // namespace mirutona
