// SPDX-License-Identifier: MIT
#include "core/text/text_write.h"

#include <gtest/gtest.h>

#include "core/check/check_results.h"
#include "core/report/csv.h"
#include "core/text/decode.h"
#include "core/text/line_split.h"

namespace mirutona {
namespace {

using Lines = std::vector<std::string>;

struct RoundTripCase {
    const char* name;
    Lines lines;
    TextFormat format;
    std::string bytes;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EncodeThenDecodeGivesTheSameLines)
{
    const RoundTripCase& c = GetParam();
    const auto bytes = encode_for_file(SourceLines(c.lines), c.format);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), c.bytes);
    const DecodedText back = decode_bytes(bytes.value());
    EXPECT_EQ(split_lines(back.text).strings(), c.lines);
    EXPECT_EQ(back.format.encoding, c.format.encoding);
    EXPECT_EQ(back.format.bom, c.format.bom);
    EXPECT_TRUE(back.format.writable);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, ::testing::Values(
    RoundTripCase{"Cp932", {"ボ{", "", "ｱ}"}, {Encoding::cp932, false, true}, "\x83\x7B{\r\n\r\n\xB1}\r\n"},
    RoundTripCase{"AsciiAsCp932", {"int a;"}, {Encoding::cp932, false, true}, "int a;\r\n"},
    RoundTripCase{"Utf8", {"ボ{", "😀"}, {Encoding::utf8, false, true}, "ボ{\r\n😀\r\n"},
    RoundTripCase{"Utf8WithBom", {"a", "é"}, {Encoding::utf8, true, true}, "\xEF\xBB\xBF" "a\r\né\r\n"},
    RoundTripCase{"Lf", {"a", "", "ボ{"}, {Encoding::cp932, false, true, LineBreak::lf}, "a\n\n\x83\x7B{\n"},
    RoundTripCase{"Cr", {"a", "ボ"}, {Encoding::utf8, false, true, LineBreak::cr}, "a\rボ\r"},
    RoundTripCase{"LastLineWithoutBreak", {"a", "b"}, {Encoding::utf8, true, true, LineBreak::lf, false}, "\xEF\xBB\xBF" "a\nb"},
    RoundTripCase{"OneLineWithoutBreak", {"ボ"}, {Encoding::cp932, false, true, LineBreak::crlf, false}, "\x83\x7B"},
    // Emptied, a last line without its break would not be read back at all.
    RoundTripCase{"EmptiedLastLineKeepsItsBreak", {"a", ""}, {Encoding::cp932, false, true, LineBreak::lf, false}, "a\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeForFile, RefusesRatherThanSubstitutes)
{
    const TextFormat cp932{Encoding::cp932, false, true};
    const auto emoji = encode_for_file({"ok", "ok", "a😀"}, cp932);
    ASSERT_FALSE(emoji.ok());
    EXPECT_EQ(emoji.error().code, EncodeError::Code::unencodable);
    EXPECT_EQ(emoji.error().line, 3);

    EXPECT_FALSE(encode_for_file({"¥100"}, cp932).ok());

    const auto lossy = encode_for_file({"a"}, TextFormat{Encoding::utf8, false, false});
    ASSERT_FALSE(lossy.ok());
    EXPECT_EQ(lossy.error().code, EncodeError::Code::not_writable);
}

TEST(ClipboardText, EveryLineEndsWithCrLf)
{
    EXPECT_EQ(clipboard_text({"a", "", "ボ"}), "a\r\n\r\nボ\r\n");
    EXPECT_EQ(clipboard_text({}), "");
}

TEST(Csv, RecordsQuotesAndSummaries)
{
    const SourceLines lines = {"int main() {", "  puts(\"}\");", "}"};
    EXPECT_EQ(csv_text(lines, nullptr),
              "1,\"\",\"int main() {\"\r\n2,\"\",\"  puts(\"\"}\"\");\"\r\n3,\"\",\"}\"\r\n");
    const CheckResults results(scan_lines(lines), 3);
    EXPECT_EQ(csv_text(lines, &results),
              "1,\"{2 \",\"int main() {\"\r\n2,\"}1 \",\"  puts(\"\"}\"\");\"\r\n3,\"}0 \",\"}\"\r\n");
}

TEST(Csv, Cp932UnlessACharacterCannotBeEncoded)
{
    EXPECT_EQ(csv_file_bytes({"ボ"}, nullptr), "1,\"\",\"\x83\x7B\"\r\n");
    EXPECT_EQ(csv_file_bytes({"ボ", "😀"}, nullptr), "\xEF\xBB\xBF" "1,\"\",\"ボ\"\r\n2,\"\",\"😀\"\r\n");
}

} // namespace
} // namespace mirutona
