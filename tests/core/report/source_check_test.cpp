// SPDX-License-Identifier: MIT
#include "core/report/source_check.h"

#include <algorithm>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "core/text/bidi.h"
#include "core/text/fullwidth.h"
#include "core/text/char_width.h"
#include "core/check/check_results.h"
#include "core/hint/fullwidth_hint.h"
#include "core/report/csv.h"
#include "core/text/decode.h"
#include "core/files/file_read.h"
#include "core/text/cp932_table.h"
#include "core/text/line_split.h"
#include "core/text/utf8.h"
#include "core/check/literal_scan.h"
#include "core/check/scan_bytes.h"
#include "core/text/utf8_validator.h"
#include "support/iconv_reference.h"
#include "support/reference_scan.h"
#include "support/temp_dir.h"

namespace mirutona {

void PrintTo(const Diagnostic& d, std::ostream* os)
{
    *os << "{" << static_cast<int>(d.kind) << " " << d.line << ":" << d.column << "/" << d.character << " '" << d.brace << "' "
        << d.chars.size() << "}";
}

bool operator==(const Diagnostic& a, const Diagnostic& b)
{
    return a.kind == b.kind && a.line == b.line && a.column == b.column && a.character == b.character && a.brace == b.brace
           && a.chars == b.chars;
}

namespace {

using Kind = Diagnostic::Kind;

// What a report must say, worked out the slow way from the decoded text:
// the window's decoder, its line rules, and the literal reference scan.
std::vector<Diagnostic> expected_problems(const SourceLines& lines)
{
    std::vector<std::size_t> index;
    const ScanResult scan = test::reference_scan(lines.strings(), &index);
    const auto column = [&](int line, std::size_t at) {
        const std::u32string chars = test::reference_characters(std::string(lines[static_cast<std::size_t>(line - 1)]));
        std::int64_t c = 1;
        for (std::size_t k = 0; k < at; ++k) c = next_column(c, chars[k]);
        return c;
    };
    std::vector<Diagnostic> errors;
    for (std::size_t k = 0; k < scan.brace_list.size(); ++k) {
        const brace_rec& r = scan.brace_list[k];
        const bool stopped_here = scan.stop_line != 0 && k + 1 == scan.brace_list.size();
        if (r.pair == 0 && !stopped_here) {
            errors.push_back({Kind::unclosed, r.pos, column(r.pos, index[k]), static_cast<std::int64_t>(index[k]) + 1, r.brace, {}});
        }
    }
    std::vector<Diagnostic> out;
    if (scan.stop_line != 0) {
        const std::size_t k = scan.brace_list.size() - 1;
        const int line = scan.brace_list[k].pos;
        out.push_back({Kind::unmatched_close, line, column(line, index[k]), static_cast<std::int64_t>(index[k]) + 1, '}', {}});
    }
    // The full-width look-alikes a compiler meets: those where the scan counts
    // a brace when each of them is made a '{' and every real brace an 'x'.
    std::vector<std::string> probe = lines.strings();
    for (std::string& line : probe) {
        std::u32string chars = test::reference_characters(line);
        bool indent = true;
        for (char32_t& c : chars) {
            const bool space = c == U' ' || c == U'\t' || c == ideographic_space;
            if (c == U'{' || c == U'}') c = U'x';
            else if (is_fullwidth_brace(c) || (c == ideographic_space && indent)) c = U'{';
            indent = indent && space;
        }
        line.clear();
        for (const char32_t c : chars) line += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\xEF\xBF\xBD");
    }
    std::vector<std::size_t> probe_index;
    const ScanResult met = test::reference_scan(probe, &probe_index);
    std::size_t e = 0;
    std::size_t m = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = static_cast<std::int64_t>(i + 1);
        while (e < errors.size() && errors[e].line == line) out.push_back(errors[e++]);
        std::vector<std::size_t> wide; // places on the line of those met
        for (; m < met.brace_list.size() && met.brace_list[m].pos == line; ++m) wide.push_back(probe_index[m]);
        const std::u32string chars = test::reference_characters(std::string(lines[i]));
        std::vector<Diagnostic> warnings;
        std::optional<std::size_t> bidi;
        bool space = false;
        std::int64_t col = 1;
        std::int64_t character = 1;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            const char32_t c = chars[k];
            if (is_bidi_control(c)) {
                if (!bidi) {
                    bidi = warnings.size();
                    warnings.push_back({Kind::bidi_control, line, col, character, '\0', {}});
                }
                if (warnings[*bidi].chars.find(c) == std::u32string::npos) warnings[*bidi].chars += c;
            }
            if (std::find(wide.begin(), wide.end(), k) != wide.end()) {
                if (c != ideographic_space) warnings.push_back({Kind::fullwidth_brace, line, col, character, ascii_brace_of(c), std::u32string(1, c)});
                else if (!space) warnings.push_back({Kind::fullwidth_space, line, col, character, '\0', std::u32string(1, c)});
                space = space || c == ideographic_space;
            }
            col = next_column(col, c);
            ++character;
        }
        out.insert(out.end(), warnings.begin(), warnings.end());
    }
    // Last, where a brace (or two) was probably lost, from the decoded lines.
    if (scan.stop_line != 0 || !errors.empty()) {
        const auto hints = find_hints_with_fullwidth({}, [&](const HintLineVisitor& visit) {
            for (const std::string_view line : lines)
                if (!visit(line)) break;
            return true;
        });
        for (const BraceHint& hint : hints) out.push_back({note_kind(hint.kind), hint.line, hint.at.column, hint.at.character, hint.brace, {}});
    }
    return out;
}

// Text made of what matters to the scan and to columns, in one of the encodings a file may have.
std::string random_file(std::mt19937& rng, int kind)
{
    static const char* const common[] = {"{", "}", "/", "*", " ", "\t", "a", "\"", "\n", "\r\n", "\r", "ボ", "ｱ", "ソ",
                                         "｛", "｝", "\u3000", "\u3000", "ａp"}; // ａ is 82 81 in code page 932
    static const char* const unicode[] = {"\u202E", "\u2066", "\u2069", "\u200F", "\u061C", "\u0301", "😀"};
    std::string text;
    const std::size_t n = rng() % 8 == 0 ? 2000 + rng() % 3000 : rng() % 120;
    for (std::size_t i = 0; i < n; ++i) {
        if (kind < 2 && rng() % 10 == 0) text += unicode[rng() % std::size(unicode)];
        else text += common[rng() % std::size(common)];
    }
    switch (kind) {
    case 0: // UTF-8
        return text;
    case 1: // UTF-8 after a byte order mark, with bytes that are no UTF-8
        return "\xEF\xBB\xBF" + text + (rng() % 2 ? "\xE3\x81{\xFF" : "");
    case 2: // code page 932
        return test::iconv_encode_cp932(text);
    default: { // code page 932 with bytes that make no character
        std::string bytes = test::iconv_encode_cp932(text);
        for (int k = 0; k < 5 && !bytes.empty(); ++k) bytes[rng() % bytes.size()] = static_cast<char>(0x80 + rng() % 128);
        return bytes;
    }
    }
}

// Every way the scan may find the bytes of a block, down from the best this processor has.
std::vector<scan::Isa> isas_here()
{
    std::vector<scan::Isa> out;
    for (int i = static_cast<int>(scan::best_isa()); i >= 0; --i) out.push_back(static_cast<scan::Isa>(i));
    return out;
}

// Uses one way for the scope.
struct IsaScope {
    explicit IsaScope(scan::Isa isa) { scan::active_isa = isa; }
    ~IsaScope() { scan::active_isa = scan::best_isa(); }
};

// The passes over the file, read in pieces of every size, agree with the
// whole-text references: balance, line count, every problem with its line and
// column in order, and the CSV; whichever way the scan finds the bytes, and
// with the first pass read in a thread of its own or not.
TEST(SourceCheck, AgreesWithTheWholeTextOnRandomFiles)
{
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    for (const scan::Isa isa : isas_here()) {
        const IsaScope scope(isa);
        std::mt19937 rng(20261213);
        const int rounds = isa == scan::best_isa() ? 2500 : 800;
        for (int round = 0; round < rounds; ++round) {
            const std::string bytes = random_file(rng, round % 4);
            test::write_file(path, bytes);
            const SourceLines lines(decode_bytes(bytes).text);
            const std::size_t piece = std::vector<std::size_t>{16, 17, 23, 64, 200, 4096}[rng() % 6];
            auto file = RegularFile::open(path);
            ASSERT_TRUE(file.ok());
            const int fd = file.value().fd();

            // A quarter of the files, of every kind, with the reading in a
            // thread of its own (the same whichever way the scan goes).
            const bool beside = isa == scan::best_isa() && (round / 4) % 4 == 1;
            const auto summary = summarize_source(fd, {}, piece, beside);
            ASSERT_TRUE(summary.ok());
            const std::vector<Diagnostic> expected = expected_problems(lines);
            EXPECT_EQ(summary.value().lines, static_cast<std::int64_t>(lines.size()));
            std::vector<Diagnostic> got;
            ASSERT_TRUE(report_problems(fd, summary.value(), [&](const Diagnostic& d) { got.push_back(d); }, piece).ok());
            ASSERT_EQ(got, expected) << testing::PrintToString(bytes) << " piece " << piece << " way " << static_cast<int>(isa)
                                     << (beside ? " read beside" : "");
            const bool errors = std::any_of(expected.begin(), expected.end(), [](const Diagnostic& d) {
                return d.kind == Kind::unmatched_close || d.kind == Kind::unclosed || d.kind == Kind::lost_brace;
            });
            EXPECT_EQ(summary.value().balance.balanced(), !errors);

            std::string csv;
            {
                OutputSink out([&](std::string_view t) { csv += t; });
                const auto balanced = write_csv(fd, out, {}, {}, piece);
                ASSERT_TRUE(balanced.ok());
                EXPECT_EQ(balanced.value(), !errors);
            }
            const CheckResults results(scan_lines(lines), static_cast<int>(lines.size()));
            ASSERT_EQ(csv, csv_text(lines, &results)) << testing::PrintToString(bytes) << " piece " << piece;
        }
    }
}

// What the literal-aware rules find in a whole text read in one go: the
// encoding the window would choose, code page 932 second bytes masked, the
// scan over all of it, the braces left open by a plain stack.
struct LiteralReference {
    std::int64_t lines = 0;
    std::int64_t stop_line = 0;
    std::vector<std::int64_t> open_lines;
    std::vector<std::int64_t> fullwidth_lines; // of each full-width brace and indentation met, a line once for its spaces

    void open(std::int64_t line, const char*) { open_lines.push_back(line); }
    bool close(std::int64_t line, const char*)
    {
        if (open_lines.empty()) {
            stop_line = line;
            return false;
        }
        open_lines.pop_back();
        return true;
    }
};

LiteralReference literal_reference(std::string bytes, Language language)
{
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom) bytes.erase(0, 3);
    if (!bom && !check_utf8(bytes).valid) mask_trail_bytes(bytes.data(), bytes.size(), true);
    LiteralReference r;
    scan::LiteralScanner<LiteralReference> scanner(r, language);
    scanner.feed(bytes.data(), bytes.size(), bytes.size(), '\0');
    r.lines = static_cast<std::int64_t>(count_breaks(bytes, '\0'));
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') ++r.lines;

    // The full-width look-alikes, character by character; each made a '{'
    // for a scan of its own, which tells those outside comments and literals.
    const bool cp932 = !bom && !check_utf8(bytes).valid;
    std::string probe = bytes;
    std::vector<std::pair<std::size_t, bool>> wide; // place, and whether an ideographic space
    bool indent = true;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = 1;
        char32_t c = static_cast<unsigned char>(bytes[i]);
        if (cp932) {
            len = std::max<std::size_t>(1, Cp932Table::get().char_length(bytes, i, true));
            if (len == 2) c = Cp932Table::get().pair(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
        } else {
            c = decode_char(bytes, i, len);
        }
        if (is_fullwidth_brace(c) || (c == ideographic_space && indent)) {
            wide.push_back({i, c == ideographic_space});
            probe[i] = '{';
        }
        indent = c == U'\n' || c == U'\r' || ((c == U' ' || c == U'\t' || c == ideographic_space) && indent);
        i += len;
    }
    struct Met {
        const std::string& probe;
        const std::vector<std::pair<std::size_t, bool>>& wide;
        std::vector<std::int64_t>& lines;
        std::int64_t space_line = 0;
        void open(std::int64_t line, const char* at)
        {
            const auto place = static_cast<std::size_t>(at - probe.data());
            const auto it = std::find_if(wide.begin(), wide.end(), [&](const auto& w) { return w.first == place; });
            if (it == wide.end() || (it->second && space_line == line)) return;
            if (it->second) space_line = line;
            lines.push_back(line);
        }
        bool close(std::int64_t, const char*) { return true; }
    } met{probe, wide, r.fullwidth_lines};
    scan::LiteralScanner<Met> probe_scan(met, language);
    probe_scan.feed(probe.data(), probe.size(), probe.size(), '\0');
    return r;
}

// The literal-aware rules over pieces, both encodings read at once, agree
// with reading the whole text in the encoding chosen, also where the two
// readings part on a second byte that is a brace or a backslash.
TEST(SourceCheck, LiteralRulesAgreeWithTheWholeText)
{
    static const char* const atoms[] = {"{", "}", "\"", "'", "\\", "/", "*", "//", "/*", "*/", "\"\"\"", "\n", "\r\n",
                                        " ", "a", "1'0", "\\u007B", "ボ", "表", "ソ", "\xE3\x83\x9C{", "\xE3\x83\x9C}",
                                        "\xE3\x83\x9C\\", "\u202E", "｛", "｝", "\u3000", "\"｝\"", "ａp"};
    test::TempDir dir;
    std::mt19937 rng(17);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const std::size_t n = rng() % 6 == 0 ? 2000 + rng() % 2000 : rng() % 80;
        for (std::size_t i = 0; i < n; ++i) {
            const char* atom = atoms[rng() % std::size(atoms)];
            text += round % 4 == 2 && std::string_view(atom) == "\u202E" ? "a" : atom; // code page 932 cannot hold it
        }
        switch (round % 4) {
        case 1: text = "\xEF\xBB\xBF" + text; break;
        case 2: text = test::iconv_encode_cp932(text); break;
        case 3: text += "\xFF"; break; // code page 932, found out at the end
        default: break;
        }
        const Language language = round % 8 < 4 ? Language::c : Language::java;
        const std::string path = dir.file("a.c");
        test::write_file(path, text);
        auto file = RegularFile::open(path);
        ASSERT_TRUE(file.ok());
        const std::size_t piece = std::vector<std::size_t>{16, 23, 64, 4096}[rng() % 4];
        const auto summary = summarize_source(file.value().fd(), {true, language}, piece);
        ASSERT_TRUE(summary.ok());
        const LiteralReference expected = literal_reference(text, language);
        EXPECT_EQ(summary.value().lines, expected.lines) << testing::PrintToString(text);
        EXPECT_EQ(summary.value().balance.stop_line, expected.stop_line) << testing::PrintToString(text);
        std::vector<std::int64_t> open_lines;
        std::vector<std::int64_t> fullwidth_lines;
        ASSERT_TRUE(report_problems(file.value().fd(), summary.value(), [&](const Diagnostic& d) {
            if (d.kind == Kind::unclosed && d.brace == '{') open_lines.push_back(d.line);
            if (d.kind == Kind::fullwidth_brace || d.kind == Kind::fullwidth_space) fullwidth_lines.push_back(d.line);
        }, piece).ok());
        ASSERT_EQ(open_lines, expected.open_lines) << testing::PrintToString(text) << " piece " << piece;
        ASSERT_EQ(fullwidth_lines, expected.fullwidth_lines) << testing::PrintToString(text) << " piece " << piece;
    }
}

// More braces left open than the first pass keeps the places of: the second
// pass finds them all the same, in order.
TEST(SourceCheck, ManyOpenBracesAreReportedInOrder)
{
    test::TempDir dir;
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "\t{ x {\n";
    test::write_file(dir.file("a.c"), text);
    auto file = RegularFile::open(dir.file("a.c"));
    const auto summary = summarize_source(file.value().fd());
    ASSERT_TRUE(summary.ok());
    EXPECT_FALSE(summary.value().open_places.has_value());
    std::int64_t n = 0;
    bool in_order = true;
    ASSERT_TRUE(report_problems(file.value().fd(), summary.value(), [&](const Diagnostic& d) {
        const std::int64_t line = n / 2 + 1;
        in_order = in_order && d.kind == Kind::unclosed && d.line == line && d.column == (n % 2 ? 13 : 9);
        ++n;
    }).ok());
    EXPECT_EQ(n, 80000);
    EXPECT_TRUE(in_order);
}

TEST(SourceCheck, EncodingIsTheWindowsChoice)
{
    test::TempDir dir;
    const struct {
        std::string bytes;
        Encoding encoding;
        bool bom;
        bool ascii;
    } cases[] = {
        {"", Encoding::cp932, false, true},
        {"int a;\n", Encoding::cp932, false, true},
        {"ボ{\n", Encoding::utf8, false, false},
        {"\xEF\xBB\xBF{", Encoding::utf8, true, false},
        {"\x83\x7B{", Encoding::cp932, false, false},
        {std::string(300000, 'a') + "\xFF", Encoding::cp932, false, false}, // found out late
    };
    for (const auto& c : cases) {
        test::write_file(dir.file("a.c"), c.bytes);
        auto file = RegularFile::open(dir.file("a.c"));
        const auto s = summarize_source(file.value().fd());
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.value().encoding.format.encoding, c.encoding) << testing::PrintToString(c.bytes.substr(0, 8));
        EXPECT_EQ(s.value().encoding.format.bom, c.bom);
        EXPECT_EQ(s.value().encoding.ascii, c.ascii);
    }
}

// One pass reads both ways at once: a byte that is no UTF-8 found at the very
// end still decides how every brace before it was read.
TEST(SourceCheck, ALateNonUtf8ByteDecidesForTheWholeFile)
{
    test::TempDir dir;
    const std::string lines(300000, '\n');
    const std::string boe = "\xE3\x83\x9C{"; // UTF-8 ボ{; in code page 932 two characters, the second ending in 0x7B
    const struct {
        std::string bytes;
        Encoding encoding;
        std::int64_t stop_line;
        std::size_t open;
        std::int64_t lines;
    } cases[] = {
        {lines + boe + "\n}\n", Encoding::utf8, 0, 0, 300002},
        {lines + boe + "\n}\n\xFF", Encoding::cp932, 300002, 0, 300003},
        {lines + boe + "\n\xFF", Encoding::cp932, 0, 0, 300002},
        {lines + boe + "\n", Encoding::utf8, 0, 1, 300001},
    };
    for (const auto& c : cases) {
        test::write_file(dir.file("a.c"), c.bytes);
        auto file = RegularFile::open(dir.file("a.c"));
        for (const std::size_t piece : {std::size_t{16}, std::size_t{4096}, default_piece_size}) {
            for (const bool beside : {false, true}) {
                const auto s = summarize_source(file.value().fd(), {}, piece, beside);
                ASSERT_TRUE(s.ok());
                EXPECT_EQ(s.value().encoding.format.encoding, c.encoding) << piece << beside;
                EXPECT_EQ(s.value().balance.stop_line, c.stop_line) << piece << beside;
                EXPECT_EQ(s.value().balance.open.size(), c.open) << piece << beside;
                EXPECT_EQ(s.value().lines, c.lines) << piece << beside;
            }
        }
    }
}

// A code page 932 look-alike in the part read as UTF-8 before a late byte
// that is no UTF-8 is reported; a text without one there gets no warning.
// "\xC3\x81" is UTF-8 Á, and in code page 932 a half-width ﾃ whose 0x81 makes
// ｛ with an 'o' after it: inside a block, at a block's end with an ASCII block
// after it, and at a piece's end.
TEST(SourceCheck, Cp932LookAlikesInTheUtf8PartAreFound)
{
    test::TempDir dir;
    const std::string lines(5000, '\n');
    const struct {
        std::string bytes;
        std::vector<std::int64_t> fullwidth_lines;
    } cases[] = {
        {"x\xC3\x81o x\n" + lines + "\xFF\n", {1}},
        {std::string(30, 'x') + "\xC3\x81" + std::string(64, 'o') + "\n" + lines + "\xFF\n", {1}},
        {std::string(4094, 'x') + "\xC3\x81o\n" + lines + "\xFF\n", {1}},
        {"x\xC3\xA9o x \xC3\x81\xC3\x82 o\n" + lines + "\xFF\n", {}},
        {"x\xC3\x81o x\n" + lines, {}}, // UTF-8 after all
    };
    for (const auto& c : cases) {
        test::write_file(dir.file("a.c"), c.bytes);
        auto file = RegularFile::open(dir.file("a.c"));
        for (const std::size_t piece : {std::size_t{16}, std::size_t{4096}, default_piece_size}) {
            const auto summary = summarize_source(file.value().fd(), {}, piece);
            ASSERT_TRUE(summary.ok());
            std::vector<std::int64_t> fullwidth_lines;
            ASSERT_TRUE(report_problems(file.value().fd(), summary.value(), [&](const Diagnostic& d) {
                if (d.kind == Kind::fullwidth_brace) fullwidth_lines.push_back(d.line);
            }, piece).ok());
            EXPECT_EQ(fullwidth_lines, c.fullwidth_lines) << testing::PrintToString(c.bytes.substr(0, 40)) << " piece " << piece;
        }
    }
}

// Line numbers past 2^31 and 2^32 (a scan started near them): the stop is
// found, told in full, and never mistaken for no stop.
TEST(SourceCheck, LineNumbersAre64Bit)
{
    for (const std::int64_t first : {std::int64_t{2147483647}, std::int64_t{4294967295}}) {
        const TextBalance b = check_text("\n}", first);
        EXPECT_FALSE(b.balanced()) << first;
        EXPECT_EQ(b.stop_line, first + 1);
        const Diagnostic d{Kind::unmatched_close, b.stop_line, 1, 1, '}', {}};
        EXPECT_EQ(diagnostic_text(d), std::to_string(first + 1) + "行目の}に対応する{がありません");
    }
}

} // namespace
} // namespace mirutona
