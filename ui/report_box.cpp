#include "report_box.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace mirutona {

bool ReportBox::choose_line_at_cursor()
{
    const QString text = textCursor().block().text();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    bool ok = false;
    const int r = text.left(digits).toInt(&ok);
    if (!ok || r < 1) return false;
    emit line_chosen(r);
    return true;
}

void ReportBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    choose_line_at_cursor();
}

void ReportBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && choose_line_at_cursor())
        return;
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace mirutona
