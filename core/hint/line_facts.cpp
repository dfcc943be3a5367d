// SPDX-License-Identifier: MIT
// What the hint knows of each line: indentation, braces, heads and labels.
#include "core/hint/line_facts.h"

#include <algorithm>

#include "core/hint/hint_input.h"
#include "core/text/char_width.h"
#include "core/text/utf8.h"

namespace mirutona::hint {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

bool is_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// A macro alone on its line ("G_BEGIN_DECLS", "_GLIBCXX20_CONSTEXPR").
bool is_macro(std::string_view code)
{
    return code.size() > 1 && std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// A label, "case …:", "default:" or "public:": a line that says nothing of blocks.
bool is_label(std::string_view code)
{
    if (code.starts_with("case ") || code.starts_with("case(") || code.starts_with("default")) return code.back() == ':';
    std::size_t i = 0;
    while (i < code.size() && is_word(code[i])) ++i;
    if (i == 0) return false;
    while (i < code.size() && is_space(code[i])) ++i;
    return i + 1 == code.size() && code[i] == ':';
}

bool is_condition(std::string_view line)
{
    if (!line.starts_with('#')) return false;
    line.remove_prefix(1);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    return line.starts_with("if") || line.starts_with("el");
}

bool is_name(char c) { return is_word(c) || c == ':'; }

std::uint64_t name_hash(std::string_view name)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h | 1; // never 0
}

// What a closing comment calls a namespace: its name, or "extern".
std::uint64_t namespace_name(std::string_view code)
{
    std::size_t at = code.find("namespace");
    if (at == std::string_view::npos) return name_hash("extern");
    at += 9;
    while (at < code.size() && is_space(code[at])) ++at;
    std::size_t end = at;
    while (end < code.size() && is_name(code[end])) ++end;
    return end > at ? name_hash(code.substr(at, end - at)) : 0;
}

// Whether code begins with the whole word ("else", not "elsewhere").
bool begins_with_word(std::string_view code, std::string_view word)
{
    return code.starts_with(word) && (code.size() == word.size() || !is_word(code[word.size()]));
}

// Whether a line's code begins with a control statement's word, after a '}' too ("} else").
bool begins_control(std::string_view code)
{
    if (code.starts_with('}')) code = code.substr(std::min(code.find_first_not_of(" \t", 1), code.size()));
    for (const std::string_view word : {"if", "for", "while", "switch", "do", "else"}) {
        if (begins_with_word(code, word)) return true;
    }
    return false;
}

// Looked for by its letter at `pivot`, the rarest in code, then the whole word.
bool has_word(std::string_view code, std::string_view word, std::size_t pivot)
{
    if (code.size() < word.size()) return false;
    for (std::size_t p = code.find(word[pivot], pivot); p != std::string_view::npos; p = code.find(word[pivot], p + 1)) {
        const std::size_t at = p - pivot;
        const std::size_t end = at + word.size();
        if (end > code.size()) return false;
        if (code.compare(at, word.size(), word) == 0 && (at == 0 || !is_word(code[at - 1])) && (end == code.size() || !is_word(code[end])))
            return true;
    }
    return false;
}

// "extern" that opens a linkage block ("extern "C"", "extern "C" {"), not
// one that declares something ("extern int x;", "extern char *f (void)").
bool has_linkage(std::string_view code)
{
    for (std::size_t at = code.find("extern"); at != std::string_view::npos; at = code.find("extern", at + 1)) {
        const std::size_t end = at + 6;
        if ((at > 0 && is_word(code[at - 1])) || (end < code.size() && is_word(code[end]))) continue;
        std::size_t next = end;
        while (next < code.size() && is_space(code[next])) ++next;
        if (next == code.size() || code[next] == '"') return true;
    }
    return false;
}

// An annotation alone on its line ("@Override", "@SuppressWarnings(…)").
bool is_annotation(std::string_view code)
{
    if (!code.starts_with('@') || code.starts_with("@interface")) return false;
    std::size_t i = 1;
    while (i < code.size() && (is_word(code[i]) || code[i] == '.')) ++i;
    while (i < code.size() && is_space(code[i])) ++i;
    if (i == code.size()) return true;
    if (code[i] != '(') return false;
    int depth = 0;
    for (; i < code.size(); ++i) {
        if (code[i] == '(') ++depth;
        else if (code[i] == ')' && --depth == 0) return i + 1 == code.size();
    }
    return true; // its arguments go on below
}

// Whether a block's '{' may follow the end of a line of code: not after an
// operator that wants more ("a &&", "x +") nor after an annotation.
bool takes_open(std::string_view code)
{
    if (is_annotation(code)) return false;
    // Not '>' ("class A<T>"), '=' nor '(' ("int a[] =" and its "{" below).
    switch (code.back()) {
    case '&': case '|': case '+': case '-': case '*': case '/': case '%': case '^': case '!': case '~': case '.': case '?':
        return false;
    default:
        return true;
    }
}

// A comment that opens at `lead` and closes before the line's code.
bool comment_first(std::string_view text, std::size_t lead)
{
    return text.substr(lead).starts_with("/*");
}

// Which conditional a preprocessor line is: see LineFacts::condition.
char condition_of(std::string_view directive)
{
    directive.remove_prefix(1); // '#'
    while (!directive.empty() && is_space(directive.front())) directive.remove_prefix(1);
    const auto word = [&](std::string_view w) {
        return directive.starts_with(w) && (directive.size() == w.size() || !is_word(directive[w.size()]));
    };
    if (word("if") || word("ifdef") || word("ifndef")) return '#';
    if (word("else")) return 'E';
    if (word("elif") || word("elifdef") || word("elifndef")) return 'e';
    if (word("endif")) return '/';
    return '\0';
}

} // namespace

bool opens_linkage(const LineFacts& f)
{
    static const std::uint64_t extern_name = name_hash("extern");
    return f.code && f.flat && f.name == extern_name;
}

std::size_t LineReader::say(std::string_view text, std::size_t from, LineFacts& f) const
{
    std::size_t n = 0;
    for (std::size_t i = from; i < text.size();) {
        if (marks_[i] == Mark::comment && is_name(text[i])) {
            std::size_t j = i;
            while (j < text.size() && is_name(text[j])) ++j;
            if (n < f.said.size()) f.said[n] = name_hash(text.substr(i, j - i));
            ++n;
            i = j;
        } else {
            ++i;
        }
    }
    return n;
}

bool LineReader::read(std::string_view text, LineFacts& f)
{
    f = LineFacts{};
    f.number = ++number_;
    if (text.size() > most_hint_line) return false;
    buffer_.assign(text);
    buffer_.push_back('\n');
    sink_.base = buffer_.data();
    sink_.braces.clear();
    if (literals_) literal_.feed(buffer_.data(), buffer_.size(), buffer_.size(), '\0');
    else window_.feed(buffer_.data(), buffer_.size(), buffer_.size(), '\0');
    f.braces = &sink_.braces;
    f.braces_before = braces_;
    braces_ += static_cast<std::int64_t>(sink_.braces.size());
    f.braces_after = braces_;

    const bool in_literal = lexer_.line(text, marks_);
    f.marks = &marks_;
    // The first and last bytes that are neither blank nor comment, looked
    // for from each end.
    const auto counts = [&](std::size_t i) { return marks_[i] != Mark::comment && !is_space(text[i]); };
    std::size_t first = 0;
    while (first < text.size() && !counts(first)) ++first;
    std::size_t last = text.size();
    while (last > first && !counts(last - 1)) --last;
    last = last > first ? last - 1 : 0;
    std::size_t lead = 0;
    while (lead < text.size() && is_space(text[lead])) ++lead;
    bool tabs = false, spaces = false;
    for (std::size_t i = 0; i < lead; ++i) {
        tabs = tabs || text[i] == '\t';
        spaces = spaces || text[i] != '\t';
        f.indent = text[i] == '\t' ? (f.indent / tab_ + 1) * tab_ : f.indent + 1;
    }
    f.lead = static_cast<int>(lead);
    f.lead_kind = tabs && spaces ? '+' : tabs ? '\t' : spaces ? ' ' : '\0';
    f.opener = f.indent;

    const bool has_code = first < text.size();
    f.text = has_code;
    const bool preprocessor = in_macro_ || (has_code && text[first] == '#');
    if (!in_macro_ && has_code && text[first] == '#') {
        f.condition = condition_of(text.substr(first));
        f.first = first;
        // A namespace or extern "C" head that a condition's end follows
        // ("extern "C"", "#endif") takes its '{' on its own line: what
        // comes after the condition is no part of it.
        if (f.condition != '\0' && f.condition != '#' && open_ && statement_flat_) open_ = statement_flat_ = false;
    }
    if (preprocessor) in_macro_ = !text.empty() && text.back() == '\\';
    f.directive = preprocessor;
    f.after_condition = condition_;
    if (has_code) condition_ = preprocessor && is_condition(text.substr(first));
    // A line that begins with a comment is judged by the code after it, at
    // the comment's indentation ("/* step 1 */ for (…) {"); not when the
    // comment began on a line above.
    // A comment alone that names a namespace as its '}' would ("// end
    // namespace a", "// namespace a"): a few words.
    if (!has_code && lead < text.size() && text.find("namespace", lead) != std::string_view::npos) {
        static const std::uint64_t end = name_hash("end"), namespace_ = name_hash("namespace");
        if (say(text, lead, f) > 4 || (f.said[0] != end && f.said[0] != namespace_)) f.said = {};
    }
    if (!has_code || preprocessor || in_literal || (first != lead && !comment_first(text, lead))) return true;

    f.code = true;
    f.braces_after_code = braces_after_code_;
    braces_after_code_ = braces_;
    f.first = first;
    f.end = last + 1;
    const std::string_view code_text = text.substr(first, last - first + 1);
    f.in_parens = parens_ > 0;
    // After a ',' a line goes on with the statement when it is deeper
    // than the statement's first line, else it is the next item of a list.
    f.continued = f.in_parens || open_ || (comma_ && f.indent > statement_indent_);
    // The declarations of an old-style head's parameters go on with the
    // head, however many there are ("f(a, b)", "    int a;", "    char *b;"),
    // at the margin too ("char *b;"), where no parentheses and no
    // "static", "extern" or "typedef" show another declaration.
    const auto leads_with = [&](std::string_view word) { return begins_with_word(code_text, word); };
    const bool at_margin_too = f.indent > 0
                               || (code_text.find('(') == std::string_view::npos && !leads_with("static") && !leads_with("extern")
                                   && !leads_with("typedef") && !leads_with("return"));
    const bool declares = old_head_ && at_margin_too && code_text.back() == ';' && code_text.find('=') == std::string_view::npos;
    if (declares) f.continued = true;
    f.declares = declares;
    f.label = is_label(code_text);
    f.starts_word = is_word(code_text[0]);
    f.follows_if = begins_with_word(code_text, "else");
    f.control = begins_control(code_text);
    f.bare_open = code_text == "{";
    if (is_macro(code_text)) {
        // Says nothing, and leaves the statement as it was.
        f.label = true;
        f.macro = true;
        return true;
    }
    const bool flat = has_word(code_text, "namespace", 4) || has_linkage(code_text); // 'p', 'x'
    if (flat) statement_name_ = namespace_name(code_text);
    // "namespace a" and its '{' on the next line; deeper lines after a
    // namespace head that lost its '{' are its content.
    statement_flat_ = (f.continued && statement_flat_ && (f.in_parens || f.indent == statement_indent_)) || flat;
    f.flat_head = flat;
    f.flat = statement_flat_;
    if (f.flat) f.name = statement_name_;
    f.leading_close = !sink_.braces.empty() && sink_.braces.front() == std::make_pair(first, '}');
    f.bare_close = code_text == "}";
    f.takes_open = takes_open(code_text);
    if (f.leading_close) say(text, last + 1, f); // the words of the comment that follows
    if (!f.continued) statement_indent_ = f.indent;
    f.opener = text[first] == '{' ? f.indent : statement_indent_;

    for (std::size_t i = first; i <= last; ++i) {
        if (marks_[i] != Mark::code) continue;
        switch (text[i]) {
        case '(':
        case '[':
            ++parens_;
            break;
        case ')':
        case ']':
            parens_ = std::max(parens_ - 1, 0);
            break;
        case '{':
        case '}':
            parens_ = 0;
            break;
        default:
            break;
        }
    }
    const char end = text[last];
    // A ':' ends only a label; "Name::", "X() :" and "a ? b :" go on.
    const bool closed = marks_[last] == Mark::code && (end == ';' || end == '{' || end == '}' || end == ',' || (end == ':' && f.label));
    f.ends_open = !closed && !f.label;
    open_ = f.ends_open;
    // Namespaces inside namespaces are indented as each project likes.
    if (!f.continued && flat) f.label = true;
    comma_ = marks_[last] == Mark::code && end == ',';
    // A head at the margin that ends with its parameters' names: "f(a, b)"
    // (its type may stand on the line above).
    const std::string_view w = code_text.substr(0, code_text.find_first_of(" \t("));
    old_head_ = declares || (f.indent == 0 && !f.in_parens && end == ')' && sink_.braces.empty() && w != "if" && w != "while" && w != "for"
                             && w != "switch" && parens_ == 0);
    return true;
}

} // namespace mirutona::hint
