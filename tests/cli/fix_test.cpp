// SPDX-License-Identifier: MIT
// The note's fix as the checker gives it: in JSON, applied by --fix to files
// and to standard input. Each fixture pair holds a file that lost one brace,
// or got one too many (NAME.broken.EXT), and the file it was made from
// (NAME.fixed.EXT).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "core/text/decode.h"
#include "support/temp_dir.h"

extern char** environ;

namespace mirutona {
namespace {

struct Shape {
    const char* name; // of the fixture pair
    const char* ext;
};

const Shape shapes[] = {
    {"open_head", "c"},       // '{' at a head line's end, " {" as the file writes it
    {"close_spaces", "c"},    // '}' alone on its line, indented with spaces
    {"close_tabs", "java"},   // the same with tabs
    {"before_else", "c"},     // "} else {" that lost its '}'
    {"crlf", "java"},         // CR LF, a '}' taken out of its line
    {"sjis", "c"},            // Shift_JIS, Japanese (second bytes 0x5C) before the place
    {"fullwidth", "c"},       // Shift_JIS CR LF, the '}' typed full-width
    {"gnu_tabs", "c"},        // the line of a function's '}' left empty, its last line a tab deeper
    {"allman_open", "c"},     // the line of a function's '{' left empty
    {"one_line_body", "java"}, // "{ return x; }" that lost its '}'
    {"kr_open", "c"},         // an old-style head's '{' after its parameters' declarations
    {"extra_close", "c"},     // a '}' too many, alone on its line: the line goes
    {"close_before_directive", "c"}, // a function's '}' line lost before an "#ifdef" that follows it
    {"close_before_directives", "c"}, // the same before a "#define" of two lines and an "#if" around directives alone
    {"close_next_to_endif", "c"},     // a function's "}" taken out before "#endif", in a text that writes them next to each other
    {"close_before_comment", "c"},   // the same before a comment of two lines at the margin
    {"close_comment_two_lines", "c"}, // "} /* else" whose comment goes on a line deeper, that lost its '}'
    {"bare_block", "c"},             // a block of its own ("{" alone after a statement) that lost its '{'
    {"macro_close", "c"},     // a macro's '}' line, blanks before its '\\', that lost its '}'
    {"macro_open", "c"},
    {"whole_line", "h"},      // "typedef struct { … } t;" that lost its '}', in an extern "C" block      // a macro of one line that lost its '{' ("#define A  0, 0 }")
    {"gnu_bare_block", "c"},  // the same, in code that writes '{' alone only after heads, on an empty line
    {"close_after_end_macro", "h"},  // "} // namespace" after the macro that ends what one began inside it
    {"close_before_label", "h"},     // a method's '}' line lost before "private:"
    {"close_indented_type", "c"},    // a function's '}' line lost before the next one's comment and type line, "\tpublic int"
    {"close_after_inner_endif", "c"}, // a function's last '}' lost after the "#endif" of a condition inside it
    {"close_before_outer_endif", "c"}, // a '}' lost before the "#endif" of a condition around it, a condition inside the next one after
    {"close_after_inner_else", "c"},   // the same where that condition has "#elif" and "#else" branches
    {"extern_c_comment", "h"},         // "} /* extern \"C\" */" between "#ifdef __cplusplus" and "#endif" that lost its '}'
    {"extern_c_open", "h"},            // extern "C" that lost its '{', an "extern" declaration of several lines after it
    {"extern_c_close", "h"},           // extern "C"'s '}' lost between "#ifdef __cplusplus" and "#endif /* __cplusplus */"
    {"extern_c_end", "h"},             // the same where code follows the "#endif", so that the note is at the text's end
    {"namespace_comment", "h"},        // "} // end namespace graph" that lost its '}', the comment left where it stood
    {"table_open", "c"},               // a row of a table lined up in columns ("{ "name",   "kind" },") that lost its '{'
    {"table_close", "c"},              // the same that lost its '}'
    {"table_row_close", "c"},          // a row "{"delete", 1, 0, 0}," that lost its '}' before its ','
    {"gnu_block_comment", "c"},        // a block of its own ("  {") under a comment that lost its '{', its blanks left behind
    {"open_after_undef", "c"},         // a function's '{' line lost after the "#undef" under its head
    {"annotation_array", "java"},      // "@Target({A, B})" that lost its '{': after the '('
    {"suite_array", "java"},           // "@SuiteClasses({" above the array's lines and "})" that lost its '{'
};

std::string broken(const Shape& s) { return test::fixture(std::string("fix/") + s.name + ".broken." + s.ext); }
std::string fixed(const Shape& s) { return test::fixture(std::string("fix/") + s.name + ".fixed." + s.ext); }

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string read_all(std::FILE* f)
{
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

Outcome check(CheckerOptions options)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = run_checker(options, out, err);
    return {status, read_all(out), read_all(err)};
}

CheckerOptions options_for(std::vector<std::string> inputs)
{
    CheckerOptions o;
    o.inputs = std::move(inputs);
    return o;
}

std::string unescape(const std::string& json)
{
    std::string out;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        const char c = json[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// The UTF-8 text with a JSON fix applied: at the line's byte (column in
// bytes), `delete` characters go and `insert` comes.
std::string apply_json_fix(std::string text, const std::string& json)
{
    const std::regex fix(R"re("fix":\{"line":(\d+),"column":(\d+),"delete":(\d+),"insert":"((?:[^"\\]|\\.)*)"\})re");
    std::smatch m;
    if (!std::regex_search(json, m, fix)) return "(no fix in " + json + ")";
    std::size_t at = 0;
    for (int line = 1; line < std::stoi(m[1]); ++line) {
        at = text.find_first_of("\r\n", at);
        at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    }
    at += std::stoul(m[2]) - 1;
    std::size_t end = at;
    for (unsigned long n = std::stoul(m[3]); n > 0 && end < text.size(); --n) {
        do ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    }
    return text.replace(at, end - at, unescape(m[4]));
}

TEST(Fix, JsonGivesTheChangeThatGivesTheFileBack)
{
    for (const Shape& s : shapes) {
        CheckerOptions o = options_for({broken(s)});
        o.format = OutputFormat::json;
        o.column_unit = ColumnUnit::byte;
        const Outcome r = check(o);
        EXPECT_EQ(r.status, 1) << s.name;
        const std::string before = decode_bytes(test::read_file(broken(s))).text;
        EXPECT_EQ(apply_json_fix(before, r.out), decode_bytes(test::read_file(fixed(s))).text) << s.name;
    }
}

TEST(Fix, FixWritesTheFileBackByteForByte)
{
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const Shape& s : shapes) {
        paths.push_back(dir.file(std::string(s.name) + "." + s.ext));
        test::write_file(paths.back(), test::read_file(broken(s)));
    }
    const Outcome r = check([&] {
        CheckerOptions o = options_for(paths);
        o.fix = true;
        return o;
    }());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        EXPECT_EQ(test::read_file(paths[i]), test::read_file(fixed(shapes[i]))) << shapes[i].name;
        EXPECT_NE(r.out.find(paths[i] + ":"), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find(paths[0] + ":5:23: fixed: 5行目の終わりに{が抜けているようです"), std::string::npos) << r.out;

    // Balanced now: nothing more to do, nothing said.
    const Outcome again = check([&] {
        CheckerOptions o = options_for(paths);
        o.fix = true;
        return o;
    }());
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
}

TEST(Fix, WhatCannotBeFixedIsLeftAndSaid)
{
    test::TempDir dir;
    const std::string flat = dir.file("flat.c");
    const std::string three = dir.file("three.c");
    const std::string two = dir.file("two.c");
    const std::string two_text = "void f(int x)\n{\n    if (x)\n        a();\n    }\n    while (x)\n        c();\n    }\n    d();\n}\n";
    test::write_file(flat, "{\n{\n}\n");                        // no indentation: no note
    test::write_file(three, "{\n    {\n        {\n    x;\n"); // three braces lost: no note
    test::write_file(two, two_text);                              // two lost: a note each, no fix
    CheckerOptions o = options_for({flat, three, two, test::fixture("balanced.c")});
    o.fix = true;
    const Outcome r = check(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, flat + ": not fixed: no note says where to put a brace back\n" + three
                         + ": not fixed: no note says where to put a brace back\n" + two
                         + ": not fixed: two braces are missing; the notes say where\n");
    EXPECT_EQ(test::read_file(two), two_text);
    EXPECT_EQ(test::read_file(flat), "{\n{\n}\n");
}

// A file that changes after it was read is not written: the fix was made for
// what it was.
TEST(Fix, RefusesAFileThatChangedSinceItWasRead)
{
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    const std::string text = test::read_file(broken(shapes[1]));
    test::write_file(path, text);
    CheckerOptions o = options_for({path});
    o.fix = true;
    o.before_fix_write = [&](const std::string& p) { test::write_file(p, text + "/* edited */\n"); };
    const Outcome r = check(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, path + ": not fixed: the file changed since it was read\n");
    EXPECT_EQ(test::read_file(path), text + "/* edited */\n");
}

// Standard input: the fixed text to standard output, what was done to standard error.
TEST(Fix, StandardInputComesOutFixed)
{
    for (const Shape& s : shapes) {
        test::TempDir dir;
        const std::string out = dir.file("out");
        const std::string err = dir.file("err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string in = broken(s);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all = {MIRUTONA_CHECK_BIN, "--fix", "-"};
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << s.name;
        EXPECT_EQ(test::read_file(out), test::read_file(fixed(s))) << s.name;
        EXPECT_TRUE(test::read_file(err).starts_with("<stdin>:")) << test::read_file(err);
    }
}

TEST(Fix, OnlyWithTextOutput)
{
    const auto parsed = parse_command_line({"--fix", "--format=json", "a.c"});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "--fix reports as text only");
}

} // namespace
} // namespace mirutona
