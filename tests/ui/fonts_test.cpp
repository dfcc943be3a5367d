// SPDX-License-Identifier: MIT
#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "report_box.h"
#include "window_driver.h"

namespace mirutona {
namespace {

// The source column and the results box draw source text in cells, ASCII and
// half-width kana one cell, kana and kanji two, so that indentation lines up
// whatever a line holds and whichever Japanese font the machine has. CTest
// runs this again with IPAGothic as the only font (Fonts.OnlyIPAGothic) and
// as the only Japanese one (Fonts.IPAGothicAsDebianHasIt).
TEST(Fonts, SourceTextLinesUpInCells)
{
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        << "no Japanese font in this font configuration; scripts/setup.sh installs them";
    test::WindowDriver w;
    const struct {
        const char* control;
        QFont font;
        qreal designed_points;
    } controls[] = {{"MSFlexGrid1", w.grid().font(), 9}, {"Text3", w.form().Text3->font(), 11.25}};
    const struct {
        QString text;
        int cells;
    } lines[] = {
        {QStringLiteral("int main(void) {"), 16},
        {QStringLiteral("    return 0; // 戻り値"), 23},
        {QStringLiteral("　　}"), 5},
        {QStringLiteral("puts(\"ｱｲｳ、漢字。\");"), 20},
        {QStringLiteral("/* ~!@#$%^&*()_+`-=[]\\{}|;':\",./<>? */"), 38},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(c.font.pointSizeF(), c.designed_points);
        const QFontMetricsF metrics(c.font);
        const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
        ASSERT_GT(cell, 0);
        for (char16_t ch = u' '; ch <= u'~'; ++ch)
            EXPECT_NEAR(metrics.horizontalAdvance(QChar(ch)), cell, 0.01) << char(ch);
        for (const QChar ch : QStringLiteral("ｱﾝﾞ"))
            EXPECT_NEAR(metrics.horizontalAdvance(ch), cell, 0.01) << QString(ch).toStdString();
        for (const QChar ch : QStringLiteral("あアン漢字戻値「」、。ー　"))
            EXPECT_NEAR(metrics.horizontalAdvance(ch), 2 * cell, 0.01) << QString(ch).toStdString();
        for (const auto& line : lines)
            EXPECT_NEAR(metrics.horizontalAdvance(line.text), line.cells * cell, 0.01) << line.text.toStdString();
    }
}

} // namespace
} // namespace mirutona
