// SPDX-License-Identifier: MIT
#include "line_box.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include "accessibility.h"
#include "colours.h"
#include "core/text/char_width.h"
#include "core/text/fullwidth.h"
#include "core/text/line_split.h"
#include "core/text/utf8.h"
#include "shown_text.h"

namespace mirutona {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

QString from_utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// As much of a text as an accessibility event carries, converted no further.
QString announced(std::string_view s)
{
    std::size_t end = std::min<std::size_t>(s.size(), static_cast<std::size_t>(announced_chars) * 4);
    while (end < s.size() && continuation(s[end])) --end;
    return from_utf8(s.substr(0, end)).left(announced_chars);
}

// A sample of what the box shows, to learn how far glyphs reach.
const QString ink_sample = QStringLiteral("ボ漢字gqpjy(){}[]|;Á");

bool word_char(const QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

LineBox::LineBox(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhNoAutoUppercase); // source code
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    blink_.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&blink_, &QTimer::timeout, this, [this] {
        cursor_on_ = !cursor_on_;
        update();
    });
}

QString LineBox::text() const { return from_utf8(text_); }

void LineBox::setText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    set_utf8(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void LineBox::set_utf8(std::string text)
{
    const QString before = QAccessible::isActive() ? announced(text_) : QString();
    text_ = std::move(text);
    // Line breaks never enter the box: a line holds none.
    if (find_line_break(text_, 0) < text_.size())
        text_.erase(std::remove_if(text_.begin(), text_.end(), [](char c) { return c == '\r' || c == '\n'; }), text_.end());
    cursor_ = anchor_ = view_ = 0;
    typed_ = 0;
    changed_ = false;
    column_cache_byte_ = 0;
    column_cache_ = 1;
    undo_.clear();
    redo_.clear();
    preedit_.clear();
    preedit_formats_.clear();
    preedit_cursor_ = 0;
    shift_ = 0;
    if (QAccessible::isActive()) announce_text_change(this, 0, before, announced(text_));
    move_to(text_.size(), false); // as a line edit leaves it: at the end
}

void LineBox::setMaxLength(int chars) { max_chars_ = std::max(0, chars); }

QFont LineBox::display_font() const
{
    const int height = text_area().height();
    const QString key = font().toString();
    if (key != shown_font_for_ || height != shown_font_height_) {
        // The designed font, made smaller half a point at a time while its ink is taller than the box.
        QFont f = font();
        while (f.pointSizeF() > 6 && QFontMetricsF(f).tightBoundingRect(ink_sample).height() > height) f.setPointSizeF(f.pointSizeF() - 0.5);
        shown_font_ = f;
        shown_font_for_ = key;
        shown_font_height_ = height;
    }
    return shown_font_;
}

QRectF LineBox::ink_rect() const
{
    const QRect area = text_area();
    const QRectF ink = QFontMetricsF(display_font()).tightBoundingRect(ink_sample);
    const qreal baseline = area.top() + (area.height() - ink.height()) / 2 - ink.top();
    return ink.translated(area.left(), baseline);
}

QSize LineBox::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QLatin1Char('x')) * 17 + 8, fm.height() + 6};
}

QSize LineBox::minimumSizeHint() const { return {20, QFontMetrics(font()).height() / 2}; }

QRect LineBox::text_area() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return rect().adjusted(frame + 2, frame, -(frame + 2), -frame);
}

std::size_t LineBox::next_char(std::size_t at) const
{
    if (at >= text_.size()) return text_.size();
    ++at;
    while (at < text_.size() && continuation(text_[at])) ++at;
    return at;
}

std::size_t LineBox::prev_char(std::size_t at) const
{
    if (at == 0) return 0;
    --at;
    while (at > 0 && continuation(text_[at])) --at;
    return at;
}

bool LineBox::word_at(std::size_t at) const
{
    std::size_t len = 0;
    const char32_t c = decode_char(text_, at, len);
    return c < 0x10000 ? word_char(QChar(static_cast<char16_t>(c))) : true;
}

std::size_t LineBox::next_word(std::size_t at) const
{
    // Over the rest of this word, then over what stands between words.
    while (at < text_.size() && word_at(at)) at = next_char(at);
    while (at < text_.size() && !word_at(at)) at = next_char(at);
    return at;
}

std::size_t LineBox::prev_word(std::size_t at) const
{
    while (at > 0 && !word_at(prev_char(at))) at = prev_char(at);
    while (at > 0 && word_at(prev_char(at))) at = prev_char(at);
    return at;
}

std::int64_t LineBox::column_at(std::size_t byte) const
{
    // Only the distance from the last tab stop matters, so the count starts
    // again after the last tab before `byte`, or goes on from the last answer.
    std::size_t from = 0;
    std::int64_t column = 1;
    if (byte >= column_cache_byte_) {
        from = column_cache_byte_;
        column = column_cache_;
    }
    if (const void* tab = memrchr(text_.data() + from, '\t', byte - from)) {
        from = static_cast<std::size_t>(static_cast<const char*>(tab) - text_.data()) + 1;
        column = 1;
    }
    for (std::size_t at = from; at < byte;) {
        std::size_t len = 1;
        column = next_column(column, decode_char(text_, at, len));
        at += len;
    }
    column_cache_byte_ = byte;
    column_cache_ = column;
    return column;
}

qreal LineBox::char_width(std::size_t at) const
{
    std::size_t len = 1;
    const char32_t c = decode_char(text_, at, len);
    const QFontMetricsF fm(display_font());
    if (c == U'\t') return fm.horizontalAdvance(QString(tab_spaces(column_at(at)), QLatin1Char(' ')));
    if (is_marked(c, c == ideographic_space && at < indent_end(text_))) return fm.horizontalAdvance(mark_text(c));
    return fm.horizontalAdvance(from_utf8(std::string_view(text_).substr(at, len)));
}

std::vector<LineBox::Run> LineBox::runs_from(std::size_t from, qreal max_width) const
{
    const QFontMetricsF fm(display_font());
    std::vector<Run> runs;
    qreal total = 0;
    // Only an ideographic space asks where the indentation ends.
    std::optional<std::size_t> indent_at;
    const auto indent = [&] { return indent_at ? *indent_at : *(indent_at = indent_end(text_)); };
    for (std::size_t at = from; at < text_.size() && total <= max_width;) {
        std::size_t len = 1;
        const char32_t c = decode_char(text_, at, len);
        if (c == U'\t' || is_marked(c, c == ideographic_space && at < indent())) {
            const QString shown = c == U'\t' ? QString(tab_spaces(column_at(at)), QLatin1Char(' ')) : mark_text(c);
            runs.push_back({at, at + len, shown, c != U'\t', fm.horizontalAdvance(shown)});
        } else {
            // Plain text up to the next tab or mark, a few hundred characters at a time.
            std::size_t end = at + len;
            for (int n = 1; end < text_.size() && n < 256; ++n) {
                std::size_t next_len = 1;
                const char32_t next = decode_char(text_, end, next_len);
                if (next == U'\t' || is_marked(next, next == ideographic_space && end < indent())) break;
                end += next_len;
            }
            const QString shown = from_utf8(std::string_view(text_).substr(at, end - at));
            runs.push_back({at, end, shown, false, fm.horizontalAdvance(shown)});
        }
        total += runs.back().width;
        at = runs.back().to;
    }
    return runs;
}

int LineBox::x_of(std::size_t byte) const { return x_in_view(byte) - shift_; }

int LineBox::x_in_view(std::size_t byte) const
{
    const qreal far = text_area().width() * 2 + 100;
    qreal x = 0;
    if (byte < view_) {
        for (std::size_t at = byte; at < view_ && x < far; at = next_char(at)) x += char_width(at);
        return -qRound(x);
    }
    for (const Run& r : runs_from(view_, far)) {
        if (byte < r.to) {
            if (byte > r.from) x += QFontMetricsF(display_font()).horizontalAdvance(from_utf8(std::string_view(text_).substr(r.from, byte - r.from)));
            return qRound(x);
        }
        x += r.width;
    }
    return qRound(x);
}

std::size_t LineBox::byte_at(int x) const
{
    x += shift_;
    qreal left = 0;
    for (std::size_t at = view_; at < text_.size();) {
        const qreal width = char_width(at);
        if (x < left + width / 2) return at;
        left += width;
        if (left > width + text_area().width() * 2) return at; // far past the box
        at = next_char(at);
    }
    return text_.size();
}

void LineBox::keep_cursor_shown()
{
    const qreal width = text_area().width();
    // What is being composed stands after the cursor: whole when it fits,
    // else from the cursor on, moved left until its caret shows.
    const auto layout = preedit_layout();
    const qreal composed = layout ? layout->lineAt(0).naturalTextWidth() : 0;
    shift_ = 0;
    // As shown, and no further than a box's width past it.
    const auto width_of = [&](std::size_t from, std::size_t to) {
        qreal w = 0;
        for (const Run& r : runs_from(from, width * 2 + 100)) {
            if (r.from >= to) break;
            w += r.to <= to ? r.width : QFontMetricsF(display_font()).horizontalAdvance(from_utf8(std::string_view(text_).substr(r.from, to - r.from)));
        }
        return w;
    };
    // Far from what is shown, or off its right edge: show the cursor three
    // quarters of the way across, measuring back from it only as far as that.
    const bool off_right = cursor_ > view_ && (cursor_ - view_ > 64 * static_cast<std::size_t>(width + 1)
                                                || width_of(view_, cursor_) + composed > width - 2);
    if (cursor_ < view_ || off_right) {
        const qreal keep = cursor_ < view_ ? width / 4 : std::clamp<qreal>(width - 2 - composed, 0, width * 3 / 4);
        std::size_t at = cursor_;
        qreal w = 0;
        while (at > 0) {
            const std::size_t before = prev_char(at);
            w += width_of(before, at);
            if (w > keep) break;
            at = before;
        }
        view_ = at;
    }
    // Room at the end is not wasted: the text's end stays at the right edge.
    if (view_ > 0 && width_of(view_, text_.size()) + composed < width - 2) {
        qreal w = width_of(view_, text_.size()) + composed;
        while (view_ > 0) {
            const std::size_t before = prev_char(view_);
            w += width_of(before, view_);
            if (w > width - 2) break;
            view_ = before;
        }
    }
    if (layout) {
        const qreal caret = width_of(view_, cursor_) + preedit_x(preedit_cursor_);
        if (caret > width - 2) shift_ = qCeil(caret - (width - 2));
    }
}

std::unique_ptr<QTextLayout> LineBox::preedit_layout() const
{
    if (preedit_.isEmpty()) return nullptr;
    auto layout = std::make_unique<QTextLayout>(preedit_, display_font());
    QList<QTextLayout::FormatRange> formats = preedit_formats_;
    if (formats.isEmpty()) { // a plain underline, as input methods that give no formats expect
        QTextCharFormat underlined;
        underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        formats.append({0, static_cast<int>(preedit_.size()), underlined});
    }
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

qreal LineBox::preedit_x(int position) const
{
    const auto layout = preedit_layout();
    return layout ? layout->lineAt(0).cursorToX(std::clamp(position, 0, static_cast<int>(preedit_.size()))) : 0;
}

std::vector<LineBox::PreeditPiece> LineBox::preedit_pieces() const
{
    std::vector<PreeditPiece> pieces;
    const auto layout = preedit_layout();
    if (!layout) return pieces;
    const QRect area = text_area();
    const int left = area.left() + x_of(cursor_);
    const QTextLine line = layout->lineAt(0);
    for (const QTextLayout::FormatRange& f : layout->formats()) {
        const int x1 = qRound(line.cursorToX(f.start));
        const int x2 = qRound(line.cursorToX(f.start + f.length));
        pieces.push_back({f.start, f.length, f.format, QRect(left + x1, area.top(), x2 - x1, area.height())});
    }
    return pieces;
}

void LineBox::restart_blink()
{
    cursor_on_ = true;
    if (hasFocus()) blink_.start();
    update();
}

int LineBox::text_offset(std::size_t byte) const
{
    int n = 0;
    const std::size_t end = std::min(byte, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
        const auto b = static_cast<unsigned char>(text_[i]);
        if (!continuation(text_[i])) n += b >= 0xF0 ? 2 : 1; // beyond the BMP: two code units
    }
    return n;
}

std::size_t LineBox::byte_of_offset(int offset) const
{
    std::size_t at = 0;
    for (int n = 0; n < offset && at < text_.size();) {
        n += static_cast<unsigned char>(text_[at]) >= 0xF0 ? 2 : 1;
        ++at;
        while (at < text_.size() && continuation(text_[at])) ++at;
    }
    return at;
}

void LineBox::move_to(std::size_t at, bool select)
{
    run_open_ = false;
    cursor_ = std::min(at, text_.size());
    if (!select) anchor_ = cursor_;
    keep_cursor_shown();
    restart_blink();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, text_offset(cursor_));
        QAccessible::updateAccessibility(&moved);
    }
}

bool LineBox::joins_run(const Edit& next) const
{
    if (!run_open_ || undo_.empty() || next.kind == EditKind::other || undo_.back().kind != next.kind) return false;
    const Edit& last = undo_.back();
    switch (next.kind) {
    case EditKind::typed:
        return next.removed.empty() && next.at == last.at + last.inserted.size();
    case EditKind::deleted_back:
        return last.inserted.empty() && next.at + next.removed.size() == last.at;
    case EditKind::deleted_forward:
        return last.inserted.empty() && next.at == last.at;
    case EditKind::other:
        break;
    }
    return false;
}

void LineBox::replace(std::size_t from, std::size_t to, std::string_view with, bool undoable, EditKind kind)
{
    const std::string removed = text_.substr(from, to - from);
    changed_ = true;
    if (from < column_cache_byte_) {
        column_cache_byte_ = 0;
        column_cache_ = 1;
    }
    text_.replace(from, to - from, with);
    if (undoable) {
        Edit next{from, removed, std::string(with), kind};
        if (joins_run(next)) {
            Edit& last = undo_.back();
            if (kind == EditKind::typed) last.inserted += next.inserted;
            else if (kind == EditKind::deleted_back) last = {from, next.removed + last.removed, {}, kind};
            else last.removed += next.removed;
        } else {
            undo_.push_back(std::move(next));
        }
        redo_.clear();
        run_open_ = kind != EditKind::other;
    }
    cursor_ = anchor_ = from + with.size();
    view_ = std::min(view_, prev_char(cursor_));
    keep_cursor_shown();
    restart_blink();
    if (QAccessible::isActive()) announce_text_change(this, text_offset(from), announced(removed), announced(with));
}

void LineBox::insert_typed(const QString& typed, EditKind kind)
{
    QString clean;
    for (const QChar c : typed) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return; // a line holds no line break
        if (c.category() != QChar::Other_Control) clean += c;
    }
    // Within what one edit may type, whatever the line's length.
    const std::size_t room = static_cast<std::size_t>(max_chars_) - std::min<std::size_t>(max_chars_, typed_);
    const QByteArray bytes = clean.toUtf8();
    std::string_view insert(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::size_t count = count_chars(insert);
    const bool refused = count > room;
    if (refused) {
        std::size_t end = 0;
        for (std::size_t n = 0; n < room; ++n) {
            ++end;
            while (end < insert.size() && continuation(insert[end])) ++end;
        }
        insert = insert.substr(0, end);
    }
    typed_ += std::min(count, room);
    if (!insert.empty() || has_selection()) replace(selection_start(), selection_end(), insert, true, kind);
    if (refused) refuse();
}

void LineBox::refuse()
{
    QApplication::beep();
    const QRect caret = cursor_rect();
    QToolTip::showText(mapToGlobal(caret.bottomLeft()), QStringLiteral("1回の修正で入力できるのは%1文字までです。").arg(max_chars_), this, caret, 3000);
}

void LineBox::delete_selection()
{
    if (has_selection()) replace(selection_start(), selection_end(), {});
}

void LineBox::undo()
{
    if (undo_.empty()) return;
    run_open_ = false;
    const Edit e = undo_.back();
    undo_.pop_back();
    replace(e.at, e.at + e.inserted.size(), e.removed, false);
    redo_.push_back(e);
}

void LineBox::redo()
{
    if (redo_.empty()) return;
    run_open_ = false;
    const Edit e = redo_.back();
    redo_.pop_back();
    replace(e.at, e.at + e.removed.size(), e.inserted, false);
    undo_.push_back(e);
}

void LineBox::copy() const
{
    if (has_selection())
        QApplication::clipboard()->setText(from_utf8(selected()));
}

void LineBox::cut()
{
    copy();
    delete_selection();
}

void LineBox::paste() { insert_typed(QApplication::clipboard()->text()); }

void LineBox::select_all()
{
    anchor_ = 0;
    move_to(text_.size(), true);
}

void LineBox::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit returnPressed();
        return;
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        emit escapePressed();
        return;
    }
    if (e->matches(QKeySequence::Copy)) copy();
    else if (e->matches(QKeySequence::Cut)) cut();
    else if (e->matches(QKeySequence::Paste)) paste();
    else if (e->matches(QKeySequence::Undo)) undo();
    else if (e->matches(QKeySequence::Redo) || e->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)
             || e->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        redo();
    else if (e->matches(QKeySequence::SelectAll)) select_all();
    else if (e->matches(QKeySequence::MoveToNextChar) || e->matches(QKeySequence::SelectNextChar))
        move_to(has_selection() && !shift ? selection_end() : next_char(cursor_), shift);
    else if (e->matches(QKeySequence::MoveToPreviousChar) || e->matches(QKeySequence::SelectPreviousChar))
        move_to(has_selection() && !shift ? selection_start() : prev_char(cursor_), shift);
    else if (e->matches(QKeySequence::MoveToNextWord) || e->matches(QKeySequence::SelectNextWord)) move_to(next_word(cursor_), shift);
    else if (e->matches(QKeySequence::MoveToPreviousWord) || e->matches(QKeySequence::SelectPreviousWord)) move_to(prev_word(cursor_), shift);
    else if (e->matches(QKeySequence::MoveToStartOfLine) || e->matches(QKeySequence::SelectStartOfLine)
             || e->matches(QKeySequence::MoveToStartOfDocument) || e->matches(QKeySequence::SelectStartOfDocument))
        move_to(0, shift);
    else if (e->matches(QKeySequence::MoveToEndOfLine) || e->matches(QKeySequence::SelectEndOfLine)
             || e->matches(QKeySequence::MoveToEndOfDocument) || e->matches(QKeySequence::SelectEndOfDocument))
        move_to(text_.size(), shift);
    else if (e->matches(QKeySequence::DeleteStartOfWord)) replace(has_selection() ? selection_start() : prev_word(cursor_), selection_end(), {});
    else if (e->matches(QKeySequence::DeleteEndOfWord)) replace(selection_start(), has_selection() ? selection_end() : next_word(cursor_), {});
    else if (e->key() == Qt::Key_Backspace) {
        if (has_selection()) delete_selection();
        else if (cursor_ > 0) replace(prev_char(cursor_), cursor_, {}, true, EditKind::deleted_back);
    } else if (e->key() == Qt::Key_Delete) {
        if (has_selection()) delete_selection();
        else if (cursor_ < text_.size()) replace(cursor_, next_char(cursor_), {}, true, EditKind::deleted_forward);
    } else if (!e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        insert_typed(e->text(), EditKind::typed);
    } else {
        QWidget::keyPressEvent(e);
    }
}

void LineBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    move_to(byte_at(e->position().toPoint().x() - text_area().left()), e->modifiers() & Qt::ShiftModifier);
}

void LineBox::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton) move_to(byte_at(e->position().toPoint().x() - text_area().left()), true);
}

void LineBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const std::size_t at = byte_at(e->position().toPoint().x() - text_area().left());
    anchor_ = prev_word(next_char(at));
    move_to(std::max(anchor_, next_word(anchor_) == at ? at : next_word(anchor_)), true);
}

void LineBox::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    restart_blink();
}

void LineBox::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    blink_.stop();
    cursor_on_ = false;
    update();
}

void LineBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    keep_cursor_shown();
}

std::size_t LineBox::step_units(std::size_t at, int units) const
{
    const auto units_of = [&](std::size_t c) { return static_cast<unsigned char>(text_[c]) >= 0xF0 ? 2 : 1; }; // beyond the BMP: two
    for (; units > 0 && at < text_.size(); at = next_char(at)) units -= units_of(at);
    while (units < 0 && at > 0) {
        at = prev_char(at);
        units += units_of(at);
    }
    return at;
}

void LineBox::inputMethodEvent(QInputMethodEvent* e)
{
    // What the input method replaces is counted from the cursor; what it
    // commits replaces that, or else the selection.
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
        const std::size_t from = step_units(cursor_, e->replacementStart());
        anchor_ = from;
        cursor_ = step_units(from, e->replacementLength());
    }
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) insert_typed(e->commitString());
    preedit_ = e->preeditString();
    preedit_formats_.clear();
    preedit_cursor_ = static_cast<int>(preedit_.size());
    preedit_cursor_shown_ = true;
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        switch (a.type) {
        case QInputMethodEvent::TextFormat: {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            const int start = std::clamp(a.start, 0, static_cast<int>(preedit_.size()));
            const int length = std::clamp(a.length, 0, static_cast<int>(preedit_.size()) - start);
            if (format.isValid() && length > 0) preedit_formats_.append({start, length, format});
            break;
        }
        case QInputMethodEvent::Cursor:
            preedit_cursor_ = std::clamp(a.start, 0, static_cast<int>(preedit_.size()));
            preedit_cursor_shown_ = a.length != 0;
            break;
        case QInputMethodEvent::Selection: {
            // Places in the text input methods see (inputMethodQuery's ImSurroundingText).
            const std::size_t start = step_units(surrounding_start(), a.start);
            anchor_ = start;
            cursor_ = step_units(start, a.length);
            break;
        }
        default:
            break;
        }
    }
    keep_cursor_shown();
    restart_blink();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, text_offset(cursor_));
        QAccessible::updateAccessibility(&moved);
    }
}

QRect LineBox::cursor_rect() const
{
    const QRect area = text_area();
    return QRect(area.left() + x_of(cursor_) + qRound(preedit_x(preedit_cursor_)), area.top(), 1, area.height());
}

QRect LineBox::rect_of(std::size_t byte) const
{
    const QRect area = text_area();
    const int x = x_of(byte);
    const int width = byte < text_.size() ? qRound(char_width(byte)) : 1;
    return QRect(area.left() + x, area.top(), std::max(1, width), area.height());
}

std::size_t LineBox::byte_at_point(QPoint p) const { return byte_at(p.x() - text_area().left()); }

void LineBox::select(std::size_t anchor, std::size_t cursor)
{
    anchor_ = std::min(anchor, text_.size());
    move_to(cursor, true);
}

// Input methods see the text near the cursor, not a line of megabytes.
std::size_t LineBox::surrounding_start() const
{
    std::size_t at = cursor_ > 256 ? cursor_ - 256 : 0;
    while (at > 0 && continuation(text_[at])) --at;
    return at;
}

std::size_t LineBox::surrounding_end() const
{
    std::size_t at = std::min(text_.size(), cursor_ + 256);
    while (at < text_.size() && continuation(text_[at])) ++at;
    return at;
}

QVariant LineBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const std::size_t near_start = surrounding_start();
    const std::size_t near_end = surrounding_end();
    const auto position = [&](std::size_t byte) {
        return static_cast<int>(from_utf8(std::string_view(text_).substr(near_start, std::clamp(byte, near_start, near_end) - near_start)).size());
    };
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return cursor_rect();
    case Qt::ImFont:
        return display_font();
    case Qt::ImCursorPosition:
        return position(cursor_);
    case Qt::ImAnchorPosition:
        return position(anchor_);
    case Qt::ImSurroundingText:
        return from_utf8(std::string_view(text_).substr(near_start, near_end - near_start));
    case Qt::ImCurrentSelection:
        return has_selection() && selection_end() - selection_start() < 65536
                   ? from_utf8(selected())
                   : QString();
    case Qt::ImMaximumTextLength: {
        // What one edit may still type, beyond the text input methods see.
        const auto seen = from_utf8(std::string_view(text_).substr(near_start, near_end - near_start)).size();
        return static_cast<int>(std::min<std::size_t>(INT_MAX, seen + max_chars_ - std::min<std::size_t>(max_chars_, typed_)));
    }
    case Qt::ImTextBeforeCursor:
        return from_utf8(std::string_view(text_).substr(near_start, cursor_ - near_start));
    case Qt::ImTextAfterCursor:
        return from_utf8(std::string_view(text_).substr(cursor_, near_end - cursor_));
    case Qt::ImAbsolutePosition:
        return text_offset(cursor_);
    case Qt::ImReadOnly:
        return false;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LineBox::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("元に戻す"), this, &LineBox::undo)->setEnabled(!undo_.empty());
    menu.addAction(QStringLiteral("やり直す"), this, &LineBox::redo)->setEnabled(!redo_.empty());
    menu.addSeparator();
    menu.addAction(QStringLiteral("切り取り"), this, &LineBox::cut)->setEnabled(has_selection());
    menu.addAction(QStringLiteral("コピー"), this, &LineBox::copy)->setEnabled(has_selection());
    menu.addAction(QStringLiteral("貼り付け"), this, &LineBox::paste);
    menu.addAction(QStringLiteral("削除"), this, &LineBox::delete_selection)->setEnabled(has_selection());
    menu.addSeparator();
    menu.addAction(QStringLiteral("すべて選択"), this, &LineBox::select_all)->setEnabled(!text_.empty());
    menu.exec(e->globalPos());
}

void LineBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);

    const QRect area = text_area();
    p.setClipRect(area);
    // Placed by the ink of the glyphs, not the font's line height, so that
    // descenders show whole in a box of the designed height.
    p.setFont(display_font());
    const QRectF ink = QFontMetricsF(display_font()).tightBoundingRect(ink_sample);
    const qreal baseline = area.top() + (area.height() - ink.height()) / 2 - ink.top();
    const std::vector<Run> runs = runs_from(view_, area.width() + shift_);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QFontMetricsF fm(display_font());
    const QColor text_colour = readable_on(palette().color(group, QPalette::Text), palette().color(group, QPalette::Base));
    if (has_selection() && hasFocus() && preedit_.isEmpty()) {
        const int x1 = std::max(-1, x_of(selection_start()));
        const int x2 = std::min(area.width() + 1, x_of(selection_end()));
        p.fillRect(QRect(area.left() + x1, area.top(), x2 - x1, area.height()), palette().color(group, QPalette::Highlight));
    }
    // The runs left to right, in logical order, the input method's text at the cursor.
    const auto draw = [&](const QString& text, bool mark, qreal x, const QColor& colour) {
        const qreal width = fm.horizontalAdvance(text);
        if (mark) {
            p.fillRect(QRectF(x, area.top() + 1, width, area.height() - 2), QColor(mark_back_colour));
            p.setPen(QColor(mark_text_colour));
        } else {
            p.setPen(colour);
        }
        p.drawText(QPointF(x, baseline), text);
        return width;
    };
    const auto preedit = preedit_layout();
    const auto draw_all = [&](const QColor& colour, qreal* caret) {
        qreal x = area.left() - shift_;
        bool at_caret = false;
        const auto put_preedit = [&] {
            at_caret = true;
            if (!preedit) return;
            const QTextLine line = preedit->lineAt(0);
            if (caret) *caret = x + line.cursorToX(preedit_cursor_);
            p.setPen(colour);
            preedit->draw(&p, QPointF(x, baseline - line.ascent()));
            x += line.naturalTextWidth();
        };
        for (const Run& r : runs) {
            if (!at_caret && cursor_ >= r.from && cursor_ < r.to) {
                if (cursor_ > r.from) { // within plain text
                    x += draw(from_utf8(std::string_view(text_).substr(r.from, cursor_ - r.from)), false, x, colour);
                    put_preedit();
                    x += draw(from_utf8(std::string_view(text_).substr(cursor_, r.to - cursor_)), false, x, colour);
                    continue;
                }
                put_preedit();
            }
            x += draw(r.shown, r.mark, x, colour);
        }
        if (!at_caret && cursor_ >= text_.size()) put_preedit();
    };
    qreal caret_x = area.left() + x_of(cursor_);
    draw_all(text_colour, preedit_.isEmpty() ? nullptr : &caret_x);
    if (has_selection() && hasFocus() && preedit_.isEmpty()) {
        // The selected characters again, in the highlight's text colour.
        const int x1 = x_of(selection_start());
        const int x2 = x_of(selection_end());
        p.save();
        p.setClipRect(QRect(area.left() + x1, area.top(), x2 - x1, area.height()).intersected(area));
        draw_all(readable_on(palette().color(group, QPalette::HighlightedText), palette().color(group, QPalette::Highlight)), nullptr);
        p.restore();
    }
    if (hasFocus() && cursor_on_ && (preedit_cursor_shown_ || !preedit)) p.fillRect(QRectF(caret_x, area.top() + 1, 1, area.height() - 2), text_colour);
}

} // namespace mirutona
