#pragma once

#include <QPlainTextEdit>

namespace mirutona {

// Text3, the box of the check's report. A double-click on a report line, or
// Enter on it, names the line the report speaks of (the number it begins with).
class ReportBox : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void line_chosen(int r);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool choose_line_at_cursor();
};

} // namespace mirutona
