// SPDX-License-Identifier: MIT
#include "line_box_accessible.h"

#include <QAccessibleWidget>

#include "line_box.h"
#include "text_convert.h"

namespace mirutona {

namespace {

class LineBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit LineBoxAccessible(LineBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEnabled();
        s.readOnly = !box()->isEnabled();
        s.selectableText = true;
        return s;
    }

    int offset_of(std::size_t byte) const { return box()->text_offset(byte); }
    std::size_t byte_of(int offset) const { return box()->byte_of_offset(offset); }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || box()->cursor_bytes() == box()->anchor_bytes()) return;
        *start = offset_of(std::min(box()->cursor_bytes(), box()->anchor_bytes()));
        *end = offset_of(std::max(box()->cursor_bytes(), box()->anchor_bytes()));
    }
    int selectionCount() const override { return box()->cursor_bytes() != box()->anchor_bytes() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->select(box()->cursor_bytes(), box()->cursor_bytes()); }
    void setSelection(int, int start, int end) override { box()->select(byte_of(start), byte_of(end)); }
    int cursorPosition() const override { return offset_of(box()->cursor_bytes()); }
    void setCursorPosition(int position) override { box()->select(byte_of(position), byte_of(position)); }
    QString text(int start, int end) const override
    {
        const std::size_t from = byte_of(start);
        const std::size_t to = std::max(from, byte_of(end));
        return to_qstring(box()->utf8().substr(from, to - from));
    }
    int characterCount() const override { return offset_of(box()->utf8().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = box()->rect_of(byte_of(offset));
        return QRect(box()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override { return offset_of(box()->byte_at_point(box()->mapFromGlobal(point))); }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }

    // Editing, as typing would.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (!box()->isEnabled()) return;
        box()->select(byte_of(start), byte_of(end));
        box()->type(text);
    }

private:
    LineBox* box() const { return static_cast<LineBox*>(widget()); }
};

} // namespace

QAccessibleInterface* line_box_accessible(QObject* object)
{
    if (auto* box = qobject_cast<LineBox*>(object)) return new LineBoxAccessible(box);
    return nullptr;
}

} // namespace mirutona
