// SPDX-License-Identifier: MIT
#include <QPainter>

#include <gtest/gtest.h>

#include "about_window.h"
#include "designed_label.h"
#include "form2.h"
#include "line_box.h"
#include "window_driver.h"

namespace mirutona {
namespace {

// Where ink falls when the label's text is painted unclipped with room around it.
QRect ink_of(const DesignedLabel& label, int margin)
{
    QImage image(label.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        label.paint_text(p, QPointF(margin, margin));
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 64) ink |= QRect(x - margin, y - margin, 1, 1);
        }
    }
    return ink;
}

// Every designed text shows whole at its designed place, with the fonts that
// stand in for the designed ones (run again at twice the scale and at 192 dpi).
TEST(DesignedText, EveryLabelShowsWhole)
{
    test::WindowDriver w;
    Form2& form2 = w.form().choice_window();
    AboutWindow about;
    QList<DesignedLabel*> labels = w.form().findChildren<DesignedLabel*>(); // the choice window's too
    labels += about.findChildren<DesignedLabel*>();
    (void)form2;
    EXPECT_EQ(labels.size(), 3 + 1 + 4); // Label5, Label3, Label1; Label1; lblTitle, lblDescription, Label1, Label2
    w.form().Label5->setText(QStringLiteral("読込行数: 32767"));
    for (const DesignedLabel* label : labels) {
        if (!label->isVisibleTo(label->window())) continue;
        const QRect ink = ink_of(*label, 40);
        EXPECT_FALSE(ink.isNull()) << label->objectName().toStdString();
        EXPECT_TRUE(label->rect().contains(ink)) << label->window()->objectName().toStdString() << "/"
                                                 << label->objectName().toStdString() << ": ink " << ink.x() << "," << ink.y()
                                                 << " " << ink.width() << "x" << ink.height() << " in " << label->width()
                                                 << "x" << label->height();
        EXPECT_GE(label->fitted_font().pointSizeF(), 6.5) << label->objectName().toStdString();
    }
    // The edit boxes: from the top of kanji to the bottom of descenders, inside the frame.
    for (const LineBox* box : {w.form().Text1, w.form().Text4}) {
        const QRectF ink = box->ink_rect();
        EXPECT_GE(ink.top(), 1) << box->objectName().toStdString();
        EXPECT_LE(ink.bottom(), box->height() - 1) << box->objectName().toStdString();
    }
}

} // namespace
} // namespace mirutona
