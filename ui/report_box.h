// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include <QAbstractScrollArea>

namespace mirutona {

// Text3, the box of the check's report: one line per problem, shown as many
// as fit at a time, so that a report of a million lines (a line of a million
// braces) comes at once. A double-click on a report line, or Enter on it,
// names the line the report speaks of (the number it begins with). The
// current line is marked; Ctrl+C copies it (the whole report when all is
// selected with Ctrl+A). Tab moves on to the next control.
class ReportBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ReportBox(QWidget* parent = nullptr);

    // The report: `count` lines, each made when it is shown.
    void set_lines(qsizetype count, std::function<QString(qsizetype)> line);
    void setPlainText(const QString& text); // a line per line break
    void clear();
    QString toPlainText() const;           // every line, each ending in a line break

    qsizetype line_count() const { return count_; }
    QString line(qsizetype i) const;
    qsizetype current() const { return current_; } // -1 when none
    void set_current(qsizetype i);
    QRect line_rect(qsizetype i) const; // in the viewport
    qsizetype line_at(QPoint p) const;   // -1 off the lines

    // The report as one text, its lines joined by line breaks, for assistive
    // technology: where line i starts, which line holds a place, the length.
    // The places are counted when first asked for.
    qsizetype text_offset(qsizetype i) const;
    qsizetype line_of_offset(qsizetype offset) const;
    qsizetype text_size() const { return text_offset(count_); }

signals:
    void line_chosen(int r);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void show_lines(qsizetype count, std::function<QString(qsizetype)> line, bool trailing_break);
    int line_height() const;
    qsizetype lines_shown() const; // whole lines the viewport holds
    void update_scroll_bar();
    void choose_current();
    void copy() const;
    QString announced_text() const; // the start of the text, as far as events carry it

    qsizetype count_ = 0;
    std::function<QString(qsizetype)> line_;
    bool trailing_break_ = false; // the text ended with a line break
    qsizetype current_ = -1;
    bool all_selected_ = false;
    mutable std::vector<qsizetype> starts_; // text_offset of every line, and of the end
};

} // namespace mirutona
