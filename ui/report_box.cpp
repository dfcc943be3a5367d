// SPDX-License-Identifier: MIT
#include "report_box.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "accessibility.h"
#include "colours.h"

namespace mirutona {

ReportBox::ReportBox(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::ArrowCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

QString ReportBox::announced_text() const
{
    QString text;
    for (qsizetype i = 0; i < count_ && text.size() < announced_chars; ++i) {
        text += line_(i).left(announced_chars);
        if (i + 1 < count_ || trailing_break_) text += QLatin1Char('\n');
    }
    return text.left(announced_chars);
}

void ReportBox::set_lines(qsizetype count, std::function<QString(qsizetype)> line)
{
    show_lines(count, std::move(line), count > 0);
}

void ReportBox::show_lines(qsizetype count, std::function<QString(qsizetype)> line, bool trailing_break)
{
    const QString before = QAccessible::isActive() ? announced_text() : QString();
    count_ = std::max<qsizetype>(0, count);
    line_ = std::move(line);
    trailing_break_ = count_ > 0 && trailing_break;
    starts_.clear();
    current_ = -1;
    all_selected_ = false;
    verticalScrollBar()->setValue(0);
    update_scroll_bar();
    viewport()->update();
    if (QAccessible::isActive()) announce_text_change(this, 0, before, announced_text());
}

void ReportBox::setPlainText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    const bool trailing = lines.size() > 1 && lines.last().isEmpty();
    if (trailing) lines.removeLast();
    if (text.isEmpty()) lines.clear();
    show_lines(lines.size(), [lines](qsizetype i) { return lines[i]; }, trailing);
}

void ReportBox::clear() { set_lines(0, {}); }

QString ReportBox::line(qsizetype i) const { return i >= 0 && i < count_ ? line_(i) : QString(); }

QString ReportBox::toPlainText() const
{
    QString text;
    for (qsizetype i = 0; i < count_; ++i) {
        text += line_(i);
        if (i + 1 < count_ || trailing_break_) text += QLatin1Char('\n');
    }
    return text;
}

int ReportBox::line_height() const { return fontMetrics().lineSpacing(); }

qsizetype ReportBox::lines_shown() const { return std::max(1, viewport()->height() / std::max(1, line_height())); }

void ReportBox::update_scroll_bar()
{
    QScrollBar* bar = verticalScrollBar();
    const qsizetype most = std::max<qsizetype>(0, count_ - lines_shown());
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(most, INT_MAX)));
    bar->setPageStep(static_cast<int>(lines_shown()));
    bar->setSingleStep(1);
}

QRect ReportBox::line_rect(qsizetype i) const
{
    const qsizetype row = i - verticalScrollBar()->value();
    return QRect(0, static_cast<int>(row) * line_height(), viewport()->width(), line_height());
}

qsizetype ReportBox::line_at(QPoint p) const
{
    const qsizetype i = verticalScrollBar()->value() + p.y() / std::max(1, line_height());
    return i >= 0 && i < count_ ? i : -1;
}

void ReportBox::set_current(qsizetype i)
{
    if (count_ == 0) return;
    current_ = std::clamp<qsizetype>(i, 0, count_ - 1);
    all_selected_ = false;
    QScrollBar* bar = verticalScrollBar();
    if (current_ < bar->value()) bar->setValue(static_cast<int>(current_));
    else if (current_ >= bar->value() + lines_shown()) bar->setValue(static_cast<int>(current_ - lines_shown() + 1));
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(std::min<qsizetype>(text_offset(current_), INT_MAX)));
        QAccessible::updateAccessibility(&moved);
    }
}

qsizetype ReportBox::text_offset(qsizetype i) const
{
    if (starts_.empty()) {
        starts_.reserve(static_cast<std::size_t>(count_) + 1);
        qsizetype at = 0;
        for (qsizetype k = 0; k < count_; ++k) {
            starts_.push_back(at);
            at += line_(k).size() + 1;
        }
        starts_.push_back(at);
    }
    return starts_[static_cast<std::size_t>(std::clamp<qsizetype>(i, 0, count_))];
}

qsizetype ReportBox::line_of_offset(qsizetype offset) const
{
    if (count_ == 0) return -1;
    text_offset(0);
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
    return std::clamp<qsizetype>(after - starts_.begin() - 1, 0, count_ - 1);
}

void ReportBox::choose_current()
{
    const QString text = line(current_);
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    bool ok = false;
    const int r = text.left(digits).toInt(&ok);
    if (ok && r >= 1) emit line_chosen(r);
}

void ReportBox::copy() const
{
    if (all_selected_) QApplication::clipboard()->setText(toPlainText());
    else if (current_ >= 0) QApplication::clipboard()->setText(line(current_));
}

void ReportBox::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype last = std::min(count_, first + lines_shown() + 1);
    const int ascent = fontMetrics().ascent();
    const QColor base = palette().color(group, QPalette::Base);
    for (qsizetype i = first; i < last; ++i) {
        const QRect r = line_rect(i);
        const bool marked = all_selected_ || i == current_;
        // The current line stands out by the highlight while the box has the
        // focus, by the alternate base without it; the text reads on either.
        const QColor back = marked ? palette().color(group, hasFocus() ? QPalette::Highlight : QPalette::AlternateBase) : base;
        if (marked) p.fillRect(r, back);
        p.setPen(readable_on(palette().color(group, marked && hasFocus() ? QPalette::HighlightedText : QPalette::Text), back));
        p.drawText(QPoint(r.left() + 3, r.top() + ascent), line_(i));
    }
    if (count_ == 0 && hasFocus()) { // nothing to mark: the focus shows as a frame
        p.setPen(QPen(readable_on(palette().color(group, QPalette::Text), base), 1, Qt::DotLine));
        p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

void ReportBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const qsizetype i = line_at(e->position().toPoint());
    if (i >= 0) set_current(i);
}

void ReportBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const qsizetype i = line_at(e->position().toPoint());
    if (i < 0) return;
    set_current(i);
    choose_current();
}

void ReportBox::keyPressEvent(QKeyEvent* e)
{
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::SelectAll)) {
        all_selected_ = count_ > 0;
        viewport()->update();
    } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain) {
        if (current_ < 0) set_current(0);
        choose_current();
    } else if (e->key() == Qt::Key_Down && plain) {
        set_current(current_ + 1);
    } else if (e->key() == Qt::Key_Up && plain) {
        set_current(std::max<qsizetype>(0, current_ - 1));
    } else if (e->key() == Qt::Key_PageDown && plain) {
        set_current(current_ + lines_shown());
    } else if (e->key() == Qt::Key_PageUp && plain) {
        set_current(std::max<qsizetype>(0, current_ - lines_shown()));
    } else if (e->matches(QKeySequence::MoveToStartOfDocument) || (e->key() == Qt::Key_Home && plain)) {
        set_current(0);
    } else if (e->matches(QKeySequence::MoveToEndOfDocument) || (e->key() == Qt::Key_End && plain)) {
        set_current(count_ - 1);
    } else {
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void ReportBox::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    update_scroll_bar();
}

void ReportBox::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Entered by the keyboard, the box shows where it stands: the first line
    // in view becomes current. A click makes the clicked line current itself.
    if (current_ < 0 && count_ > 0 && e->reason() != Qt::MouseFocusReason) set_current(verticalScrollBar()->value());
    viewport()->update();
}

void ReportBox::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void ReportBox::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("コピー"), this, &ReportBox::copy)->setEnabled(current_ >= 0 || all_selected_);
    menu.addAction(QStringLiteral("すべて選択"), this, [this] {
        all_selected_ = count_ > 0;
        viewport()->update();
    })->setEnabled(count_ > 0);
    menu.exec(e->globalPos());
}

} // namespace mirutona
