// SPDX-License-Identifier: MIT
#include "core/hint/brace_hint.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/text/char_width.h"
#include "core/check/literal_scan.h"
#include "core/check/scan_bytes.h"
#include "core/text/utf8.h"

namespace mirutona {

namespace {

// How many places of each kind are tried at most.
constexpr std::size_t most_places = 32;

// The braces of one line that count, by their places in it.
struct LineBraces {
    const char* base = nullptr;
    std::vector<std::pair<std::size_t, char>> braces;

    void open(std::int64_t, const char* at) { braces.push_back({static_cast<std::size_t>(at - base), '{'}); }
    bool close(std::int64_t, const char* at)
    {
        braces.push_back({static_cast<std::size_t>(at - base), '}'});
        return true; // the finder follows the whole text
    }
};

// The place just after the first `n` bytes of a line.
TextPosition position_after(std::string_view line, std::size_t n)
{
    TextPosition p;
    for (std::size_t i = 0; i < n && i < line.size();) {
        std::size_t len = 1;
        const char32_t c = decode_char(line, i, len);
        p.column = next_column(p.column, c);
        p.character += 1;
        p.byte += static_cast<std::int64_t>(len); // a byte that is not UTF-8 counts as itself
        i += len;
    }
    return p;
}

enum Mark : char { comment = 0, code = 1, literal = 2 };

// Which places of a line are code, which literal and which comment, read as
// a compiler reads them; the state carries on from line to line.
class Lexer {
public:
    explicit Lexer(bool java) : java_(java) {}

    // Tells whether the line starts inside a literal that goes on from the
    // line before (a Java text block).
    bool line(std::string_view s, std::vector<char>& marks)
    {
        marks.assign(s.size(), Mark::comment);
        const bool in_literal = state_ == State::text_block;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            const char next = i + 1 < s.size() ? s[i + 1] : '\0';
            switch (state_) {
            case State::code:
                if (c == '/' && next == '/') return in_literal; // the rest is a comment
                if (c == '/' && next == '*') {
                    state_ = State::block_comment;
                    ++i;
                    continue;
                }
                if (c == '"') {
                    marks[i] = Mark::literal;
                    if (java_ && next == '"' && i + 2 < s.size() && s[i + 2] == '"') {
                        state_ = State::text_block;
                        marks[i + 1] = marks[i + 2] = Mark::literal;
                        i += 2;
                    } else {
                        state_ = State::string;
                    }
                } else if (c == '\'') {
                    marks[i] = Mark::literal;
                    state_ = State::character;
                } else {
                    marks[i] = Mark::code;
                }
                break;
            case State::block_comment:
                if (c == '*' && next == '/') {
                    state_ = State::code;
                    ++i;
                }
                break;
            case State::string:
            case State::character:
            case State::text_block:
                marks[i] = Mark::literal;
                if (c == '\\') {
                    if (i + 1 < s.size()) marks[++i] = Mark::literal;
                } else if (state_ == State::text_block && c == '"' && next == '"' && i + 2 < s.size() && s[i + 2] == '"') {
                    marks[i + 1] = marks[i + 2] = Mark::literal;
                    i += 2;
                    state_ = State::code;
                } else if ((state_ == State::string && c == '"') || (state_ == State::character && c == '\'')) {
                    state_ = State::code;
                }
                break;
            }
        }
        // A string or character left open ends with its line.
        if (state_ == State::string || state_ == State::character) state_ = State::code;
        return in_literal;
    }

private:
    enum class State { code, block_comment, string, character, text_block };
    State state_ = State::code;
    bool java_;
};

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

bool has_word(std::string_view code, std::string_view word)
{
    for (std::size_t at = code.find(word); at != std::string_view::npos; at = code.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !is_word(code[at - 1])) && (end == code.size() || !is_word(code[end]))) return true;
    }
    return false;
}

// What the finder needs to know of one line, from its text alone.
struct LineFacts {
    std::int64_t number = 0;
    bool code = false;          // a line of code that indentation speaks for
    bool continued = false;     // goes on with a statement begun above
    bool in_parens = false;     // begins inside parentheses or brackets
    bool label = false;
    bool flat = false;          // may open a block whose lines keep its indentation (namespace, extern)
    bool leading_close = false; // its first character is a '}' that counts
    bool ends_open = false;     // ends a statement that a block may follow ("if (…)", "else", a head)
    bool after_condition = false; // follows "#if…", "#else" or "#elif" directly
    bool follows_if = false;      // an "else" that may belong to an "if" without braces above
    bool macro = false;           // a macro alone on the line
    bool flat_head = false;       // says "namespace" or "extern" itself
    bool bare_close = false;      // "}" alone
    std::int64_t braces_after_code = 0; // braces that count up to the end of the line of code above
    std::uint64_t name = 0;       // of the namespace a line of its head names ("extern" for extern "C")
    std::array<std::uint64_t, 6> said{}; // words of a comment after a leading '}' ("// namespace a")
    int indent = 0;
    int opener = 0;             // the indentation a block opened on this line answers to
    std::size_t first = 0;      // bytes of its code
    std::size_t end = 0;
    std::int64_t braces_before = 0; // braces that count before the line
    std::int64_t braces_after = 0;
    const std::vector<std::pair<std::size_t, char>>* braces = nullptr;
    const std::vector<char>* marks = nullptr; // Mark of each byte
};

// Turns lines into their facts.
class LineReader {
public:
    explicit LineReader(const ScanRules& rules)
        : literals_(rules.literals)
        , window_(sink_)
        , literal_(sink_, rules.language)
        , lexer_(rules.language == Language::java)
    {
    }

    // False for a line beyond what the finder reads.
    bool read(std::string_view text, LineFacts& f)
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
        std::size_t first = text.size();
        std::size_t last = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (marks_[i] != Mark::comment && !is_space(text[i])) {
                if (first == text.size()) first = i;
                last = i;
            }
        }
        std::size_t lead = 0;
        while (lead < text.size() && is_space(text[lead])) ++lead;
        for (std::size_t i = 0; i < lead; ++i) f.indent = text[i] == '\t' ? (f.indent / 8 + 1) * 8 : f.indent + 1;
        f.opener = f.indent;

        const bool has_code = first < text.size();
        const bool preprocessor = in_macro_ || (has_code && text[first] == '#');
        if (preprocessor) in_macro_ = !text.empty() && text.back() == '\\';
        f.after_condition = condition_;
        if (has_code) condition_ = preprocessor && is_condition(text.substr(first));
        if (!has_code || preprocessor || in_literal || first != lead) return true;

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
        f.label = is_label(code_text);
        f.follows_if = code_text.starts_with("else") && (code_text.size() == 4 || !is_word(code_text[4]));
        if (is_macro(code_text)) {
            // Says nothing, and leaves the statement as it was.
            f.label = true;
            f.macro = true;
            return true;
        }
        const bool flat = has_word(code_text, "namespace") || has_word(code_text, "extern");
        if (flat) statement_name_ = namespace_name(code_text);
        // "namespace a" and its '{' on the next line; deeper lines after a
        // namespace head that lost its '{' are its content.
        statement_flat_ = (f.continued && statement_flat_ && (f.in_parens || f.indent == statement_indent_)) || flat;
        f.flat_head = flat;
        f.flat = statement_flat_;
        if (f.flat) f.name = statement_name_;
        f.leading_close = !sink_.braces.empty() && sink_.braces.front() == std::make_pair(first, '}');
        f.bare_close = code_text == "}";
        if (f.leading_close) {
            // The words of the comment that follows.
            std::size_t n = 0;
            for (std::size_t i = last + 1; i < text.size() && n < f.said.size();) {
                if (marks_[i] == Mark::comment && is_name(text[i])) {
                    std::size_t j = i;
                    while (j < text.size() && is_name(text[j])) ++j;
                    f.said[n++] = name_hash(text.substr(i, j - i));
                    i = j;
                } else {
                    ++i;
                }
            }
        }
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
        return true;
    }

private:
    bool literals_;
    LineBraces sink_;
    scan::WindowScanner<LineBraces> window_;
    scan::LiteralScanner<LineBraces> literal_;
    Lexer lexer_;
    std::string buffer_;
    std::vector<char> marks_;
    std::int64_t number_ = 0;
    std::int64_t braces_ = 0;
    int parens_ = 0;
    bool open_ = false;     // the last line of code ended open
    bool comma_ = false;    // or with a ','

    bool in_macro_ = false; // a preprocessor line goes on
    int statement_indent_ = 0;
    bool statement_flat_ = false;
    std::uint64_t statement_name_ = 0;
    std::int64_t braces_after_code_ = 0;
    bool condition_ = false; // the last line of code or preprocessor was "#if…", "#else" or "#elif"
};

enum class Disagreement { shallow_line, deep_line, shallow_close, deep_close, unpaired_close, mixed_close,
                          closed_flat }; // the last is news, not a disagreement

constexpr std::size_t no_brace = std::size_t(-1);

// A brace put back on a line: a '}' before its first character, or a '{'
// before one of its braces.
struct PutBack {
    bool close_first = false;
    std::size_t open_before = no_brace;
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
                doubtful_ = says_nothing(b) && !(b.flat && f.leading_close && depth() > 0 && says(f, blocks_.back().name));
                if (f.code && b.judged && (f.indent == b.opener + 1 || f.indent == b.also + 1) && !f.leading_close) {
                    // A line that began "} " before its '}' was lost.
                    open_blocks(f, 0, f.indent - 1, f.indent - 1, note);
                    return;
                }
            }
        }
        if (!f.code) {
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

    void put_close()
    {
        if (depth() == 0) {
            ++unpaired_;
            return;
        }
        // After the last line, a namespace or extern "C" most probably ended
        // where the text does.
        const Block& b = blocks_.back();
        // A block without a line of its own says nothing more than its '{'.
        doubtful_ = !b.judged || b.crowded || (b.flat && closed_flat_);
        pop();
    }
    void put_open(int opener, bool flat) { push(Block{opener, opener, -1, true, flat}); }

    std::size_t depth() const { return blocks_.size() - 1; }
    std::int64_t unpaired() const { return unpaired_; }
    std::int64_t disagreements() const { return disagreements_; }
    bool too_deep() const { return too_deep_; }
    bool doubtful() const { return doubtful_; }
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
        if (blocks_.size() > most_hint_depth) too_deep_ = true;
        else blocks_.push_back(b);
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

// A place where a brace may have been lost.
struct Place {
    char brace;
    std::int64_t line;  // '}': before the line's first character of code; '{': after its last
    std::size_t byte;   // of that place in the line
    std::int64_t gap;   // braces that count before it: places with the same gap are one
    int opener = 0;     // '{': the indentation of the statement it opens a block for
    bool at_end = false; // '}' after the last line
    bool flat = false;    // '{': for a namespace or extern "C"
    std::size_t before_brace = no_brace; // '{': before this brace of the line, not after it
};

// A statement a block may follow: the last at each indentation above.
struct Statement {
    int indent;
    std::int64_t line; // its last line
    std::size_t end;
    bool open;
    bool flat;
    std::int64_t gap;
};

struct FirstReading {
    bool readable = true;
    std::int64_t lines = 0;
    std::int64_t last_code_line = 0;
    std::size_t last_code_end = 0;
    std::int64_t braces = 0;
    std::int64_t depth = 0;
    std::int64_t unpaired = 0;
    std::int64_t judged = 0;
    bool unindented = false; // blocks have lines of their own, none of them indented
    std::vector<Place> closes; // since the text last came back to depth 0
    std::vector<Place> opens;  // before the first '}' without partner
};

void add_place(std::vector<Place>& places, const Place& p)
{
    if (places.size() >= most_places) return;
    for (const Place& q : places) {
        if (q.line == p.line && q.byte == p.byte && q.brace == p.brace) return;
    }
    places.push_back(p);
}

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

struct Tried {
    Place place;
    Blocks blocks;
    TextPosition at;
};

} // namespace

std::optional<BraceHint> find_brace_hint(const ScanRules& rules, const ReadHintLines& read)
{
    const FirstReading first = read_first(rules, read);
    // A text without indentation says nothing.
    if (!first.readable || first.unindented) return std::nullopt;

    std::vector<Place> places;
    if (first.unpaired == 0 && first.depth == 1) {
        places = first.closes;
        // Or after the last line of code.
        if (first.last_code_line < first.lines) places.push_back(Place{'}', first.last_code_line + 1, 0, first.braces, 0, true});
        else places.push_back(Place{'}', first.last_code_line, first.last_code_end, first.braces, 0, true});
    } else if (first.unpaired == 1 && first.depth == 0) {
        places = first.opens;
    }
    if (places.empty()) return std::nullopt;

    // Read again with each brace put back.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.line < b.line; });
    std::vector<Tried> tried;
    tried.reserve(places.size());
    std::size_t next = 0; // the first place not yet tried
    LineReader reader(rules);
    Blocks blocks;
    LineFacts f;
    bool readable = true;
    const auto ignore = [](Disagreement, const LineFacts&) {};
    const auto start = [&](const Place& p, const TextPosition& at) {
        tried.push_back(Tried{p, blocks, at});
        if (p.brace == '{') tried.back().blocks.put_open(p.opener, p.flat);
        else tried.back().blocks.put_close();
    };
    const bool ok = read([&](std::string_view text) {
        if (!reader.read(text, f)) {
            readable = false;
            return false;
        }
        std::size_t here = next;
        while (here < places.size() && places[here].line == f.number) ++here;
        const auto position = [&](const Place& p) {
            TextPosition at = position_after(text, p.byte);
            at.line = f.number;
            return at;
        };
        // A brace put back on this line, or a '{' after it.
        const auto on_line = [](const Place& p) { return p.brace == '}' ? !p.at_end : p.before_brace != no_brace; };
        const std::size_t before = tried.size();
        for (std::size_t i = next; i < here; ++i) {
            if (on_line(places[i])) tried.push_back(Tried{places[i], blocks, position(places[i])});
        }
        for (std::size_t i = 0; i < tried.size(); ++i) {
            PutBack put;
            if (i >= before) {
                put.close_first = tried[i].place.brace == '}';
                put.open_before = tried[i].place.before_brace;
            }
            tried[i].blocks.line(f, ignore, put);
        }
        blocks.line(f, ignore);
        for (std::size_t i = next; i < here; ++i) {
            if (!on_line(places[i])) start(places[i], position(places[i]));
        }
        next = here;
        return true;
    });
    if (!ok || !readable) return std::nullopt;

    // The best place, which must beat every place of another gap clearly and
    // leave the text agreeing with itself nearly everywhere.
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
    const Tried* best = nullptr;
    for (const Tried& t : tried) {
        if (t.blocks.depth() != 0 || t.blocks.unpaired() != 0 || t.blocks.too_deep()) continue;
        if (!best || t.blocks.disagreements() < best->blocks.disagreements()) best = &t;
    }
    if (!best || best->blocks.doubtful()) return std::nullopt;
    // At the end, code that closes what a macro opened leaves the place open.
    if (best->place.at_end && best->blocks.mixed() > 0) return std::nullopt;
    std::int64_t second = none;
    for (const Tried& t : tried) {
        if (t.place.gap == best->place.gap || t.blocks.depth() != 0 || t.blocks.unpaired() != 0) continue;
        second = std::min(second, t.blocks.disagreements());
    }
    const std::int64_t left = best->blocks.disagreements();
    if (second != none && second <= left) return std::nullopt;
    if (!best->place.at_end && blocks.disagreements() <= left) return std::nullopt;
    if (left > 2 + first.judged / 10) return std::nullopt;
    const Place& p = best->place;
    const HintSpot spot = p.before_brace != no_brace    ? HintSpot::in_line
                          : p.brace == '{' || (p.at_end && p.byte > 0) ? HintSpot::line_end
                                                                        : HintSpot::line_start;
    return BraceHint{p.brace, p.line, spot, best->at};
}

} // namespace mirutona
