#include "core/file_check.h"

#include <random>

#include <gtest/gtest.h>

#include "core/decode.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

// Pieces that split CR LF pairs, comment markers and multibyte characters.
const std::vector<std::string> fragments = {
    "{", "}", "/", "*", "//", "/*", "*/", " ", "a", "\"", "\n", "\r", "\r\n",
    "\x83\x7B", "\x83\x7D", "\xE3\x83\x9C", "\xEF\xBB\xBF", "\x85", "\x81", "\xE3\x83", "\xB1",
};

std::string random_bytes(std::mt19937& rng)
{
    std::string bytes = rng() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t n = rng() % 80;
    for (std::size_t k = 0; k < n; ++k) bytes += fragments[rng() % fragments.size()];
    return bytes;
}

TEST(BraceStream, AnySplitGivesTheWholeTextResult)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random_bytes(rng);
        const Balance whole = check_text(text);
        BraceStream stream;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t len = 1 + rng() % 5;
            stream.feed(std::string_view(text).substr(at, len));
            at += len;
        }
        const Balance pieces = stream.finish();
        ASSERT_EQ(pieces.stop_line, whole.stop_line) << text;
        ASSERT_EQ(pieces.unmatched, whole.unmatched) << text;
    }
}

// Reading a file piece by piece gives what decoding it whole and scanning gives,
// whatever its encoding and wherever the pieces end.
TEST(CheckFile, AgreesWithDecodingTheWholeFile)
{
    test::TempDir dir;
    const std::string path = dir.file("a.c");
    std::mt19937 rng(11);
    for (int round = 0; round < 1500; ++round) {
        const std::string bytes = random_bytes(rng);
        test::write_file(path, bytes);
        const Balance expected = check_text(decode_bytes(bytes).text);
        for (const std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
            const auto got = check_file(path, piece);
            ASSERT_TRUE(got.ok());
            ASSERT_EQ(got.value().stop_line, expected.stop_line) << testing::PrintToString(bytes) << " piece " << piece;
            ASSERT_EQ(got.value().unmatched, expected.unmatched) << testing::PrintToString(bytes) << " piece " << piece;
        }
    }
}

TEST(CheckFile, RefusesWhatIsNotARegularFile)
{
    test::TempDir dir;
    const auto missing = check_file(dir.file("missing.c"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ReadError::Code::cannot_open);
    const auto folder = check_file(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().code, ReadError::Code::not_regular);
}

} // namespace
} // namespace mirutona
