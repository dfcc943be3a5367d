// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QTextLayout>
#include <QTimer>
#include <QWidget>

namespace mirutona {

// A one-line text box for lines of any length: it keeps the text as UTF-8
// and lays out only the part it shows, so that a line of tens of megabytes
// opens, scrolls and takes a keystroke at once. It offers what the window
// needs of a line edit: typing with input methods, moving and selecting by
// character and word, cut, copy, paste, undo, a limit on what one edit may
// type, Enter and Escape. Line breaks never enter it. It shows its line as the
// grid does (see shown_text.h): marks for characters that would hide or move
// text, tabs to stops of eight columns, all in logical order, the caret where
// typing lands. Glyphs are placed by their ink, so that a box of the designed
// height shows descenders whole.
class LineBox : public QWidget {
    Q_OBJECT

public:
    explicit LineBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    std::string_view utf8() const { return text_; }
    void set_utf8(std::string text); // a line as the table holds it, without conversion
    void clear() { set_utf8({}); }

    // What one edit (since the text was last set) may type, in characters;
    // typing beyond it is refused with a beep and a word why.
    int maxLength() const { return max_chars_; }
    void setMaxLength(int chars);
    std::size_t typed() const { return typed_; }
    bool changed() const { return changed_; } // since the text was last set

    std::size_t cursor_bytes() const { return cursor_; }
    std::size_t anchor_bytes() const { return anchor_; }
    // Places in the text as Qt counts them (UTF-16 code units), for
    // assistive technology, and back to the character start at or after one.
    int text_offset(std::size_t byte) const;
    std::size_t byte_of_offset(int offset) const;
    // The caret's place in the box, for assistive technology and input methods;
    // while an input method composes, its caret within the text it composes.
    QRect cursor_rect() const;
    QRect rect_of(std::size_t byte) const; // of the character that starts there
    std::size_t byte_at_point(QPoint p) const;
    void select(std::size_t anchor, std::size_t cursor); // at character starts
    void type(const QString& text) { insert_typed(text, EditKind::typed); } // as if typed at the cursor

    // The font the text is shown in: the box's own, or smaller when its glyphs
    // would not fit the box's height.
    QFont display_font() const;
    // Where glyphs from the top of kanji to the bottom of descenders are drawn.
    QRectF ink_rect() const;

    // What an input method is composing, drawn at the cursor in the formats
    // it gives (its segments, the one being converted marked), and where each
    // piece lies in the box; a plain underline when it gives none.
    struct PreeditPiece {
        int start;  // in preedit(), UTF-16
        int length;
        QTextCharFormat format;
        QRect rect;
    };
    QString preedit() const { return preedit_; }
    std::vector<PreeditPiece> preedit_pieces() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void returnPressed();
    void escapePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // How an edit came: undo takes back a run of typing, of Backspace or of
    // Delete at once, and each commit of an input method on its own.
    enum class EditKind { other, typed, deleted_back, deleted_forward };
    struct Edit {
        std::size_t at;
        std::string removed;
        std::string inserted;
        EditKind kind;
    };
    // A stretch of the text as it is shown: plain text, a tab or a mark.
    struct Run {
        std::size_t from;
        std::size_t to;
        QString shown;
        bool mark;
        qreal width;
    };

    QRect text_area() const;
    // The runs from `from` on until they are wider than `max_width`.
    std::vector<Run> runs_from(std::size_t from, qreal max_width) const;
    qreal char_width(std::size_t at) const; // of the character at `at` as shown
    std::int64_t column_at(std::size_t byte) const; // the checker's column, 1-based
    int x_of(std::size_t byte) const;    // in text_area(), from view_ and shift_; far ones come out just past the box
    int x_in_view(std::size_t byte) const; // from view_ alone
    std::size_t byte_at(int x) const;    // the nearest character start
    std::size_t next_char(std::size_t at) const;
    std::size_t prev_char(std::size_t at) const;
    bool word_at(std::size_t at) const; // a letter, digit or '_' starts there
    std::size_t next_word(std::size_t at) const;
    std::size_t prev_word(std::size_t at) const;
    bool has_selection() const { return anchor_ != cursor_; }
    std::size_t selection_start() const { return std::min(anchor_, cursor_); }
    std::size_t selection_end() const { return std::max(anchor_, cursor_); }
    std::string_view selected() const { return std::string_view(text_).substr(selection_start(), selection_end() - selection_start()); }

    void move_to(std::size_t at, bool select);
    void replace(std::size_t from, std::size_t to, std::string_view with, bool undoable = true, EditKind kind = EditKind::other);
    // At the cursor, within the limit, without line breaks.
    void insert_typed(const QString& typed, EditKind kind = EditKind::other);
    bool joins_run(const Edit& next) const; // goes on the last edit's run
    void refuse(); // typing beyond the limit
    void delete_selection();
    void undo();
    void redo();
    void copy() const;
    void cut();
    void paste();
    void select_all();
    void keep_cursor_shown(); // and the text being composed
    std::unique_ptr<QTextLayout> preedit_layout() const; // null when not composing
    qreal preedit_x(int position) const;                 // from the preedit's start
    std::size_t step_units(std::size_t at, int units) const; // on by UTF-16 code units, back when negative
    std::size_t surrounding_start() const;               // of the text input methods see
    std::size_t surrounding_end() const;
    void restart_blink();

    std::string text_;
    std::size_t cursor_ = 0; // byte offsets, at character starts
    std::size_t anchor_ = 0;
    std::size_t view_ = 0;   // the first character shown
    int max_chars_ = 32767;
    std::size_t typed_ = 0;  // characters typed since the text was set
    bool changed_ = false;
    mutable std::size_t column_cache_byte_ = 0; // column_at(column_cache_byte_) == column_cache_
    mutable std::int64_t column_cache_ = 1;
    QString preedit_;
    QList<QTextLayout::FormatRange> preedit_formats_;
    int preedit_cursor_ = 0; // in preedit_
    bool preedit_cursor_shown_ = true;
    int shift_ = 0; // pixels the text is moved left by, when what is composed is wider than the box
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool run_open_ = false; // the last edit's run goes on until the cursor moves
    QTimer blink_;
    bool cursor_on_ = false;
    mutable QFont shown_font_;
    mutable QString shown_font_for_;
    mutable int shown_font_height_ = -1;
};

} // namespace mirutona
