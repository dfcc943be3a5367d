// SPDX-License-Identifier: MIT
#include "core/files/file_read.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/limits.h"
#include "core/files/source_load.h"
#include "core/text/text_write.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

using Code = ReadError::Code;

TEST(ReadRegularFile, ReadsBytesExactly)
{
    test::TempDir dir;
    const std::string bytes("a\r\n\0\xFF{", 6);
    test::write_file(dir.file("a.c"), bytes);
    const auto r = read_regular_file(dir.file("a.c"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), bytes);
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "x");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        Code code;
    } cases[] = {
        {dir.file("missing.c"), Code::cannot_open},
        {dir.file("a.c/x"), Code::cannot_open}, // through a regular file
        {dir.path(), Code::not_regular},
        {dir.file("fifo"), Code::not_regular}, // must not wait for a writer
        {"/dev/null", Code::not_regular},
    };
    for (const auto& c : cases) {
        const auto r = read_regular_file(c.path);
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error().code, c.code) << c.path;
        EXPECT_FALSE(describe(r.error()).empty());
    }
}

TEST(ReadRegularFile, SizeLimit)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "12345");
    EXPECT_TRUE(read_regular_file(dir.file("a.c"), 5).ok());
    const auto r = read_regular_file(dir.file("a.c"), 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, Code::too_large);
}

TEST(LoadSourceFile, LimitsAndErrors)
{
    test::TempDir dir;
    test::write_file(dir.file("empty.c"), "");
    test::write_file(dir.file("bom.c"), "\xEF\xBB\xBF");
    test::write_file(dir.file("max.c"), std::string(max_lines, '\n'));
    test::write_file(dir.file("over.c"), std::string(max_lines, '\n') + "x");
    test::write_file(dir.file("sjis.c"), "\x83\x7B{\r\n}");

    EXPECT_EQ(load_source_file(dir.file("empty.c")).error(), LoadError::Kind::empty);
    EXPECT_EQ(load_source_file(dir.file("bom.c")).error(), LoadError::Kind::empty); // regression: found by fuzzing
    EXPECT_EQ(load_source_file(dir.file("over.c")).error(), LoadError::Kind::too_many_lines);
    EXPECT_EQ(load_source_file(dir.file("nope.c")).error(), LoadError::Kind::unreadable);
    EXPECT_EQ(load_source_file(dir.path()).error(), LoadError::Kind::unreadable);

    const auto max = load_source_file(dir.file("max.c"));
    ASSERT_TRUE(max.ok());
    EXPECT_EQ(max.value().lines.size(), static_cast<std::size_t>(max_lines));

    const auto sjis = load_source_file(dir.file("sjis.c"));
    ASSERT_TRUE(sjis.ok());
    EXPECT_EQ(sjis.value().lines.strings(), (std::vector<std::string>{"ボ{", "}"}));
    EXPECT_EQ(sjis.value().format.encoding, Encoding::cp932);
}

TEST(LoadSourceFile, WritesBackItsOwnLineBreaks)
{
    // Each file loaded, its second line corrected to "x }", and written back:
    // every other byte as it was, the corrected line ending as the file's lines mostly do.
    const struct {
        const char* name;
        std::string bytes;
        std::string saved;
    } cases[] = {
        {"Lf", "a\nb\nc\n", "a\nx }\nc\n"},
        {"CrLf", "a\r\nb\r\nc\r\n", "a\r\nx }\r\nc\r\n"},
        {"Cr", "a\rb\rc\r", "a\rx }\rc\r"},
        {"Cp932Lf", "\x83\x7B{\nb\n}\n", "\x83\x7B{\nx }\n}\n"},
        {"BomCr", "\xEF\xBB\xBF" "a\rb\r", "\xEF\xBB\xBF" "a\rx }\r"},
        {"LastLineWithoutBreak", "a\nb\nc", "a\nx }\nc"},
        {"CorrectedLastLineWithoutBreak", "a\r\nb", "a\r\nx }"},
        {"MixedMostlyLf", "a\r\nb\nc\nd\n", "a\nx }\nc\nd\n"},
        {"MixedTieIsCrLf", "a\nb\r\n", "a\r\nx }\r\n"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.bytes);
        auto loaded = load_source_file(path);
        ASSERT_TRUE(loaded.ok()) << c.name;
        const auto same = encode_for_file(loaded.value().lines, loaded.value().format);
        ASSERT_TRUE(same.ok()) << c.name;
        if (std::string_view(c.name).starts_with("Mixed")) EXPECT_NE(same.value(), c.bytes) << c.name;
        else EXPECT_EQ(same.value(), c.bytes) << c.name;
        loaded.value().lines.set(1, "x }");
        const auto saved = encode_for_file(loaded.value().lines, loaded.value().format);
        ASSERT_TRUE(saved.ok()) << c.name;
        EXPECT_EQ(saved.value(), c.saved) << c.name;
    }
}

} // namespace
} // namespace mirutona
