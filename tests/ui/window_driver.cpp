// SPDX-License-Identifier: MIT
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "line_box.h"
#include "report_box.h"

namespace mirutona::test {

WindowDriver::WindowDriver()
    : form_(std::make_unique<Form1>(platform))
{
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
}

WindowDriver::~WindowDriver() = default;

void WindowDriver::trigger(const char* name)
{
    QAction* action = form_->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

void WindowDriver::load_file(const QString& path)
{
    platform.dialog_answers.push_back(path);
    trigger("filerd");
}

void WindowDriver::load_clipboard(const QString& text)
{
    platform.clip_has_text = true;
    platform.clip = text;
    trigger("clip_rd");
}

void WindowDriver::drop(const QList<QUrl>& urls, QWidget* on)
{
    QWidget* target = on ? on : form_.get();
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.isEmpty() ? QString() : urls.first().toString()); // as file managers offer it
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void WindowDriver::double_click(int row, int col)
{
    FlexGrid& g = grid();
    const QModelIndex index = g.cell_index(row, col);
    g.scrollTo(index);
    const QPoint at = g.visualRect(index).center();
    // As a window system delivers it: press, release, the second press as a double-click, release.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QString WindowDriver::text3() const { return form_->Text3->toPlainText(); }

WindowState WindowDriver::state() const
{
    const Form1& f = *form_;
    WindowState s;
    s.caption = f.caption();
    s.label5 = f.Label5->text();
    s.text1 = f.Text1->text();
    s.text3 = f.Text3->toPlainText();
    s.text4 = f.Text4->text();
    s.rows = f.MSFlexGrid1->rows();
    s.cols = f.MSFlexGrid1->cols();
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.cols; ++c) s.cells << f.MSFlexGrid1->text_matrix(r, c);
        s.colours << f.MSFlexGrid1->cell_back_color(r);
    }
    s.src_line = f.table.src_line;
    s.src_path = f.table.src_path;
    s.chk_done = f.table.chk_done;
    s.results_lines = f.results.line_cnt();
    return s;
}

} // namespace mirutona::test
