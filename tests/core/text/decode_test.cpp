// SPDX-License-Identifier: MIT
#include "core/text/decode.h"

#include <gtest/gtest.h>

#include "core/check/brace_scan.h"
#include "core/text/cp932.h"

namespace mirutona {
namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
    Encoding encoding;
    bool bom;
    bool writable;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, TextAndFormat)
{
    const DecodeCase& c = GetParam();
    const DecodedText d = decode_bytes(c.bytes);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.format.encoding, c.encoding);
    EXPECT_EQ(d.format.bom, c.bom);
    EXPECT_EQ(d.format.writable, c.writable);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTable, ::testing::Values(
    DecodeCase{"Empty", "", "", Encoding::cp932, false, true},
    DecodeCase{"AsciiIsCodePage932", "int a; // \\ ~\n", "int a; // \\ ~\n", Encoding::cp932, false, true},
    DecodeCase{"Cp932BraceLikeTrailBytes", "\x83\x7B{\x83\x7D}", "ボ{マ}", Encoding::cp932, false, true},
    DecodeCase{"Cp932HalfWidthKana", "\xB1\xB2{", "ｱｲ{", Encoding::cp932, false, true},
    DecodeCase{"Utf8WithoutBom", "ボ{", "ボ{", Encoding::utf8, false, true},
    DecodeCase{"Utf8WithBom", "\xEF\xBB\xBF" "a{", "a{", Encoding::utf8, true, true},
    DecodeCase{"BomOnly", "\xEF\xBB\xBF", "", Encoding::utf8, true, true},
    DecodeCase{"BomThenBrokenSequenceKeepsBrace", "\xEF\xBB\xBF\xE3\x83{x\xFF", "\xEF\xBF\xBD{x\xEF\xBF\xBD",
               Encoding::utf8, true, false},
    DecodeCase{"BadLeadKeepsBraceBehindIt", "\x85{\x85}", "\xEF\xBF\xBD{\xEF\xBF\xBD}", Encoding::cp932, false, false},
    DecodeCase{"UndefinedSingleBytes", "\x80\xA0\xFD}", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD}", Encoding::cp932, false, false},
    DecodeCase{"LeadBeforeLineBreak", "\x83\n{", "\xEF\xBF\xBD\n{", Encoding::cp932, false, false},
    DecodeCase{"LeadAtEnd", "a\x83", "a\xEF\xBF\xBD", Encoding::cp932, false, false},
    DecodeCase{"Cp932SecondFormIsNotWritable", "\xED\x40", "纊", Encoding::cp932, false, false},
    DecodeCase{"Cp932PreferredFormIsWritable", "\xFA\x5C", "纊", Encoding::cp932, false, true},
    DecodeCase{"NulBytesKept", std::string("a\0{\x83\x7B", 5), std::string("a\0{ボ", 6), Encoding::cp932, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, Cp932TrailBytesAreNeverBraces)
{
    const DecodedText d = decode_bytes("\x83\x7B\x83\x7D\n{\x83\x7D\n}\n");
    const ScanResult s = scan_text(d.text);
    ASSERT_EQ(s.brace_list.size(), 2u);
    EXPECT_EQ(s.brace_list[0].pos, 2);
    EXPECT_EQ(s.brace_list[0].pair, 3);
    EXPECT_EQ(s.stop_line, 0);
}

TEST(Cp932, EncodeRefusesCharactersThatWouldComeBackDifferent)
{
    Cp932Codec codec;
    EXPECT_EQ(codec.encode("ボ{"), std::optional<std::string>("\x83\x7B{"));
    EXPECT_EQ(codec.encode("ｱ"), std::optional<std::string>("\xB1"));
    EXPECT_EQ(codec.encode("¥"), std::nullopt);  // iconv would write a backslash
    EXPECT_EQ(codec.encode("—"), std::nullopt);  // U+2014, iconv would write U+2015's bytes
    EXPECT_EQ(codec.encode("😀"), std::nullopt);
    EXPECT_EQ(codec.encode("\xEF\xBF\xBD"), std::nullopt);
}

} // namespace
} // namespace mirutona
