// SPDX-License-Identifier: MIT
#include "report_box_accessible.h"

#include <QAccessibleWidget>

#include "report_box.h"

namespace mirutona {

namespace {

// One line of the report on its own, so that Qt's own reckoning of
// characters, words and sentences runs on that line and not on the whole
// report, which may hold a million lines.
class OneLine : public QAccessibleTextInterface {
public:
    explicit OneLine(QString text) : text_(std::move(text)) {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return text_.mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(text_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    QString text_;
};

int as_int(qsizetype n) { return static_cast<int>(std::min<qsizetype>(n, INT_MAX)); }

class ReportBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReportBoxAccessible(ReportBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return box()->current() < 0 ? 0 : as_int(box()->text_offset(box()->current())); }
    void setCursorPosition(int position) override { box()->set_current(box()->line_of_offset(position)); }
    QString text(int start, int end) const override
    {
        const ReportBox* b = box();
        const qsizetype first = b->line_of_offset(start);
        if (first < 0 || end <= start) return {};
        QString out;
        for (qsizetype i = first; i < b->line_count() && b->text_offset(i) < end; ++i) out += b->line(i) + QLatin1Char('\n');
        return out.mid(start - b->text_offset(first), end - start);
    }
    int characterCount() const override { return as_int(box()->text_size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = box()->line_rect(box()->line_of_offset(offset));
        return QRect(box()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const qsizetype i = box()->line_at(box()->viewport()->mapFromGlobal(point));
        return i < 0 ? -1 : as_int(box()->text_offset(i));
    }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return in_line(offset, type, start, end, &QAccessibleTextInterface::textAtOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary)
            return whole_line(box()->line_of_offset(offset) - 1, start, end);
        return in_line(offset, type, start, end, &QAccessibleTextInterface::textBeforeOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary)
            return whole_line(box()->line_of_offset(offset) + 1, start, end);
        return in_line(offset, type, start, end, &QAccessibleTextInterface::textAfterOffset);
    }

private:
    ReportBox* box() const { return static_cast<ReportBox*>(widget()); }

    QString whole_line(qsizetype i, int* start, int* end) const
    {
        *start = *end = -1;
        if (i < 0 || i >= box()->line_count()) return {};
        *start = as_int(box()->text_offset(i));
        *end = as_int(box()->text_offset(i + 1));
        return box()->line(i) + QLatin1Char('\n');
    }

    using Reckoning = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;

    // Lines, and anything smaller, are reckoned within the line at offset.
    QString in_line(int offset, QAccessible::TextBoundaryType type, int* start, int* end, Reckoning reckon) const
    {
        *start = *end = -1;
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = characterCount();
            return text(0, *end);
        }
        const qsizetype i = box()->line_of_offset(offset);
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) return whole_line(i, start, end);
        if (i < 0) return {};
        const int base = as_int(box()->text_offset(i));
        const OneLine line(box()->line(i) + QLatin1Char('\n'));
        const QString found = (line.*reckon)(offset - base, type, start, end);
        if (*start >= 0) *start += base;
        if (*end >= 0) *end += base;
        return found;
    }
};

} // namespace

QAccessibleInterface* report_box_accessible(QObject* object)
{
    if (auto* box = qobject_cast<ReportBox*>(object)) return new ReportBoxAccessible(box);
    return nullptr;
}

} // namespace mirutona
