// SPDX-License-Identifier: MIT
// Every text the window draws itself reads at 4.5:1 against its background,
// in the default palette, a dark one and a high-contrast one; the disabled
// line number box included.
#include <map>

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include "colours.h"
#include "line_box.h"
#include "report_box.h"
#include "window_driver.h"

namespace mirutona {
namespace {

QPalette dark_palette()
{
    // As dark themes have it: dimmed grey text in a disabled box (2.7:1).
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    return p;
}

QPalette high_contrast_palette()
{
    QPalette p; // white on black throughout
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        p.setColor(role, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Light})
        p.setColor(role, Qt::white);
    p.setColor(QPalette::Highlight, Qt::yellow);
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// The background is the commonest colour; the text, drawn without
// antialiasing, the one furthest from it.
double text_contrast(const QImage& shot)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts) {
        if (n > most) {
            most = n;
            background = colour;
        }
    }
    double best = 1;
    for (const auto& [colour, n] : counts) best = std::max(best, contrast_ratio(QColor(colour), QColor(background)));
    return best;
}

TEST(Palette, EveryTextOfOursReadsInAnyPalette)
{
    const QPalette before = QApplication::palette();
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"default", QApplication::style()->standardPalette()}, {"dark", dark_palette()}, {"high-contrast", high_contrast_palette()}};
    for (const auto& row : palettes) {
        QApplication::setPalette(row.palette);
        test::WindowDriver w;
        Form1& f = w.form();
        for (QWidget* control : std::initializer_list<QWidget*>{f.Text1, f.Text4, f.Text3, f.Label1, f.Label3, f.Label5}) {
            QFont font = control->font();
            font.setStyleStrategy(QFont::NoAntialias);
            control->setFont(font);
        }
        w.load_clipboard(QStringLiteral("int main() {\n{\n\treturn 0;\n"));
        w.trigger("chk");
        w.double_click(3, 2); // Text1 shows 3, disabled
        QApplication::setActiveWindow(&f);
        f.Text3->setFocus(Qt::TabFocusReason); // its first line current, in the highlight
        ASSERT_EQ(f.Text3->current(), 0) << row.name;

        const auto inside = [](QWidget* box) { return box->grab(box->contentsRect().adjusted(3, 2, -3, -2)).toImage(); };
        const struct {
            const char* what;
            QImage shot;
        } texts[] = {
            {"line number box (disabled)", inside(f.Text1)},
            {"line box", inside(f.Text4)},
            {"report's current line", f.Text3->viewport()->grab(f.Text3->line_rect(0)).toImage()},
            {"report's other line", f.Text3->viewport()->grab(f.Text3->line_rect(1)).toImage()},
            {"label チェック結果", f.Label1->grab().toImage()},
            {"label ソース修正", f.Label3->grab().toImage()},
            {"label 読込行数", f.Label5->grab().toImage()},
        };
        for (const auto& t : texts) EXPECT_GE(text_contrast(t.shot), readable_contrast) << row.name << ": " << t.what;
    }
    QApplication::setPalette(before);
}

TEST(Palette, ReadableTextKeepsWhatReadsAndMendsWhatDoesNot)
{
    const struct {
        QColor text, background;
        bool kept;
    } rows[] = {
        {Qt::black, Qt::white, true},
        {QColor(0x80, 0x80, 0x80), QColor(0x3d, 0x3d, 0x3d), false}, // a dark theme's disabled text
        {QColor(0xbe, 0xbe, 0xbe), QColor(0xef, 0xef, 0xef), false}, // a light theme's
        {QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77), false}, // none at all, middle grey
        {Qt::white, QColor(0x2a, 0x82, 0xda), false},                 // white on a mid blue highlight (3.9:1)
    };
    for (const auto& r : rows) {
        const QColor mended = readable_on(r.text, r.background);
        EXPECT_GE(contrast_ratio(mended, r.background), readable_contrast) << r.text.name().toStdString();
        EXPECT_EQ(mended == r.text, r.kept) << r.text.name().toStdString();
    }
}

} // namespace
} // namespace mirutona
