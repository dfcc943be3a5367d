// SPDX-License-Identifier: MIT
#include "core/text/source_lines.h"

#include <gtest/gtest.h>

namespace mirutona {
namespace {

TEST(SourceLines, ReplacedLinesAndCopiesStayApart)
{
    SourceLines lines(std::string("a\r\nbb\n\rccc"));
    ASSERT_EQ(lines.strings(), (std::vector<std::string>{"a", "bb", "", "ccc"}));

    SourceLines copy = lines;
    copy.set(1, "replaced, and longer than the line was");
    copy.set(3, copy[1]); // a line taken from the same text
    EXPECT_EQ(copy.strings(),
              (std::vector<std::string>{"a", "replaced, and longer than the line was", "",
                                        "replaced, and longer than the line was"}));
    EXPECT_EQ(lines.strings(), (std::vector<std::string>{"a", "bb", "", "ccc"}));
    EXPECT_FALSE(copy == lines);

    copy.set(1, "short"); // written over its old place
    copy.set(0, copy[3].substr(0, 8));
    EXPECT_EQ(copy.strings(), (std::vector<std::string>{"replaced", "short", "", "replaced, and longer than the line was"}));

    SourceLines moved = std::move(copy);
    EXPECT_EQ(moved[3], "replaced, and longer than the line was");
    EXPECT_TRUE((SourceLines{"a", "bb", "", "ccc"}) == lines);
    EXPECT_TRUE(SourceLines(std::string()).empty());
}

} // namespace
} // namespace mirutona
