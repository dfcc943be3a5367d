// SPDX-License-Identifier: MIT
#include "line_box.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QTest>

#include <gtest/gtest.h>

#include "window_driver.h"

namespace mirutona {
namespace {

// Types text as a keyboard would, one key press per character (QTest's own
// typing knows ASCII only).
void type(QWidget* w, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &press);
        i += n - 1;
    }
}

struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct EditCase {
    const char* name;
    QString start;           // the box's text; the cursor at its end, as after an edit starts
    std::vector<Keys> keys;  // then these
    QString typed;           // then this typed
    QString result;
};

class LineBoxEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineBoxEditing, KeysDoWhatALineEditsKeysDo)
{
    const EditCase& c = GetParam();
    LineBox box;
    box.show();
    box.setText(c.start);
    for (const Keys& k : c.keys) QTest::keyClick(&box, k.key, k.modifiers);
    if (!c.typed.isEmpty()) type(&box, c.typed);
    EXPECT_EQ(box.text(), c.result);
}

const auto shift = Qt::ShiftModifier;
const auto ctrl = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(Cases, LineBoxEditing, ::testing::Values(
    EditCase{"TypeAtTheEnd", QStringLiteral("int x"), {}, QStringLiteral(" = 1;"), QStringLiteral("int x = 1;")},
    EditCase{"Backspace", QStringLiteral("ボマ"), {{Qt::Key_Backspace}}, {}, QStringLiteral("ボ")},
    EditCase{"HomeThenDelete", QStringLiteral("ボマ"), {{Qt::Key_Home}, {Qt::Key_Delete}}, {}, QStringLiteral("マ")},
    EditCase{"LeftThenType", QStringLiteral("ac"), {{Qt::Key_Left}}, QStringLiteral("b"), QStringLiteral("abc")},
    EditCase{"ShiftSelectionIsReplaced", QStringLiteral("abcd"), {{Qt::Key_Left, shift}, {Qt::Key_Left, shift}}, QStringLiteral("X"),
             QStringLiteral("abX")},
    EditCase{"SelectAllThenType", QStringLiteral("old text"), {{Qt::Key_A, ctrl}}, QStringLiteral("new"), QStringLiteral("new")},
    EditCase{"WordLeftThenType", QStringLiteral("one two"), {{Qt::Key_Left, ctrl}}, QStringLiteral("X"), QStringLiteral("one Xtwo")},
    EditCase{"DeleteWordBefore", QStringLiteral("one two"), {{Qt::Key_Backspace, ctrl}}, {}, QStringLiteral("one ")},
    EditCase{"UndoAndRedo", QStringLiteral("a"), {{Qt::Key_B}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl | shift}}, {},
             QStringLiteral("ab")},
    EditCase{"SurrogatePairsAreOneCharacter", QStringLiteral("a😀"), {{Qt::Key_Backspace}}, {}, QStringLiteral("a")}),
    [](const auto& info) { return std::string(info.param.name); });

// Undo takes back what was typed in one go, a run of Backspace or Delete, or
// one commit of an input method; not a character at a time.
struct Step {
    enum { typing, key, commit } what;
    QString text;
    Keys keys;
};
Step typed(const QString& t) { return {Step::typing, t, {}}; }
Step key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return {Step::key, {}, {k, m}}; }
Step committed(const QString& t) { return {Step::commit, t, {}}; }
const Step undo_key = key(Qt::Key_Z, ctrl);

struct UndoCase {
    const char* name;
    QString start;
    std::vector<Step> steps;
    QString result;
};

class LineBoxUndo : public ::testing::TestWithParam<UndoCase> {};

TEST_P(LineBoxUndo, ByRunsAndCommits)
{
    const UndoCase& c = GetParam();
    LineBox box;
    box.show();
    box.setText(c.start);
    for (const Step& s : c.steps) {
        if (s.what == Step::typing) type(&box, s.text);
        else if (s.what == Step::key) QTest::keyClick(&box, s.keys.key, s.keys.modifiers);
        else {
            QInputMethodEvent compose(s.text, {});
            QApplication::sendEvent(&box, &compose);
            QInputMethodEvent commit;
            commit.setCommitString(s.text);
            QApplication::sendEvent(&box, &commit);
        }
    }
    EXPECT_EQ(box.text(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBoxUndo, ::testing::Values(
    UndoCase{"ATypedRunAtOnce", {}, {typed(QStringLiteral("nihongo")), undo_key, typed(QStringLiteral("nihongo"))}, QStringLiteral("nihongo")},
    UndoCase{"ARunEndsWhereTheCursorMoved", {}, {typed(QStringLiteral("ab")), key(Qt::Key_Left), key(Qt::Key_Right),
                                                 typed(QStringLiteral("cd")), undo_key}, QStringLiteral("ab")},
    UndoCase{"EachCommitOnItsOwn", QStringLiteral("// "), {committed(QStringLiteral("日本語")), committed(QStringLiteral("を")), undo_key},
             QStringLiteral("// 日本語")},
    UndoCase{"EveryCommitTakenBack", QStringLiteral("// "), {committed(QStringLiteral("日本語")), committed(QStringLiteral("を")), undo_key,
                                                             undo_key}, QStringLiteral("// ")},
    UndoCase{"TypingAfterACommitIsARunOfItsOwn", {}, {committed(QStringLiteral("私は")), typed(QStringLiteral("abc")), undo_key},
             QStringLiteral("私は")},
    UndoCase{"ABackspaceRun", QStringLiteral("abcdef"), {key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace), undo_key},
             QStringLiteral("abcdef")},
    UndoCase{"ADeleteRun", QStringLiteral("abcdef"), {key(Qt::Key_Home), key(Qt::Key_Delete), key(Qt::Key_Delete), undo_key},
             QStringLiteral("abcdef")},
    UndoCase{"TypingAfterBackspaceIsAnotherRun", QStringLiteral("ab"), {key(Qt::Key_Backspace), typed(QStringLiteral("xy")), undo_key},
             QStringLiteral("a")},
    UndoCase{"TypingOverASelectionIsOneStep", QStringLiteral("old"), {key(Qt::Key_A, ctrl), typed(QStringLiteral("new")), undo_key},
             QStringLiteral("old")},
    UndoCase{"RedoWithCtrlY", {}, {typed(QStringLiteral("ab")), undo_key, key(Qt::Key_Y, ctrl)}, QStringLiteral("ab")},
    UndoCase{"RedoWithCtrlShiftZ", {}, {typed(QStringLiteral("ab")), undo_key, key(Qt::Key_Z, ctrl | shift)}, QStringLiteral("ab")},
    UndoCase{"RedoneRunUndoneAgainAtOnce", {}, {typed(QStringLiteral("ab")), undo_key, key(Qt::Key_Y, ctrl), undo_key}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineBox, LimitCountsCharactersAndLineBreaksNeverEnter)
{
    LineBox box;
    box.show();
    box.setMaxLength(3);
    type(&box, QStringLiteral("ボマソX"));
    EXPECT_EQ(box.text(), QStringLiteral("ボマソ"));

    box.setMaxLength(255);
    box.setText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(box.text(), QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("x\ny"));
    QTest::keyClick(&box, Qt::Key_V, ctrl); // pasting a line break would split the line on saving
    EXPECT_EQ(box.text(), QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("ボ"));
    QTest::keyClick(&box, Qt::Key_V, ctrl);
    QTest::keyClick(&box, Qt::Key_A, ctrl);
    QTest::keyClick(&box, Qt::Key_X, ctrl);
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abボ"));
}

TEST(LineBox, InputMethodsComposeAndCommit)
{
    LineBox box;
    box.show();
    box.setText(QStringLiteral("x = "));
    QInputMethodEvent compose(QStringLiteral("かっこ"), {});
    QApplication::sendEvent(&box, &compose);
    EXPECT_EQ(box.text(), QStringLiteral("x = ")); // composing is not yet text
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("括弧"));
    QApplication::sendEvent(&box, &commit);
    EXPECT_EQ(box.text(), QStringLiteral("x = 括弧"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("x = 括弧"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
}

// What an input method sends while composing, and what the box then shows.
using Attr = QInputMethodEvent::Attribute;

QTextCharFormat underline()
{
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    return f;
}

QTextCharFormat active_segment() // as input methods mark the segment being converted
{
    QTextCharFormat f;
    f.setBackground(QColor(0x1F, 0x3A, 0x93));
    f.setForeground(QColor(Qt::white));
    return f;
}

struct ComposeCase {
    const char* name;
    QString start;               // the box's text, the cursor at its end
    QString preedit;
    QList<Attr> attributes;
    QString commit;
    int replace_from = 0, replace_length = 0;
    QString text;                // then the box's text
    std::vector<std::tuple<int, int, bool>> pieces; // start, length, marked as active
    int caret_in_preedit;        // where the caret stands, in preedit characters
    int cursor_position;         // ImCursorPosition
    int anchor_position;         // ImAnchorPosition
};

class LineBoxComposing : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(LineBoxComposing, DrawsTheFormatsAndAnswersWhereTheCaretIs)
{
    const ComposeCase& c = GetParam();
    LineBox box;
    box.resize(400, 30);
    box.show();
    box.setText(c.start);
    QInputMethodEvent e(c.preedit, c.attributes);
    if (!c.commit.isEmpty() || c.replace_length) e.setCommitString(c.commit, c.replace_from, c.replace_length);
    QApplication::sendEvent(&box, &e);

    EXPECT_EQ(box.text(), c.text);
    EXPECT_EQ(box.preedit(), c.preedit);
    const auto pieces = box.preedit_pieces();
    std::vector<std::tuple<int, int, bool>> seen;
    for (const auto& piece : pieces) seen.emplace_back(piece.start, piece.length, piece.format.background() == active_segment().background());
    EXPECT_EQ(seen, c.pieces);
    for (const auto& piece : pieces) {
        if (piece.format.background().style() == Qt::NoBrush) {
            EXPECT_EQ(piece.format.underlineStyle(), QTextCharFormat::SingleUnderline) << piece.start;
        }
    }

    // The caret, and so the candidate window, where the input method put it.
    const QRect caret = box.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(caret, box.cursor_rect());
    if (!pieces.empty()) {
        const QFontMetrics fm(box.display_font());
        const int left = pieces.front().rect.left();
        EXPECT_NEAR(caret.x(), left + fm.horizontalAdvance(c.preedit.left(c.caret_in_preedit)), 1);
    }
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), c.cursor_position);
    EXPECT_EQ(box.inputMethodQuery(Qt::ImAnchorPosition).toInt(), c.anchor_position);
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), c.text);

    // Drawn so: the active segment on its own background, and nowhere else.
    const QImage shot = box.grab().toImage();
    for (const auto& piece : pieces) {
        const bool active = piece.format.background() == active_segment().background();
        bool background = false;
        for (int x = piece.rect.left() + 1; x < piece.rect.right(); ++x)
            for (int y = piece.rect.top(); y <= piece.rect.bottom(); ++y)
                background = background || shot.pixelColor(x, y) == active_segment().background().color();
        EXPECT_EQ(background, active) << piece.start;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBoxComposing, ::testing::Values(
    ComposeCase{"WithoutFormatsUnderlined", QStringLiteral("x = "), QStringLiteral("かっこ"), {}, {}, 0, 0,
                QStringLiteral("x = "), {{0, 3, false}}, 3, 4, 4},
    ComposeCase{"SegmentsTheActiveOneMarked", QStringLiteral("// "), QStringLiteral("私は日本語を話す"),
                {Attr(QInputMethodEvent::TextFormat, 0, 2, underline()), Attr(QInputMethodEvent::TextFormat, 2, 4, active_segment()),
                 Attr(QInputMethodEvent::TextFormat, 6, 2, underline()), Attr(QInputMethodEvent::Cursor, 2, 1)},
                {}, 0, 0, QStringLiteral("// "), {{0, 2, false}, {2, 4, true}, {6, 2, false}}, 2, 3, 3},
    ComposeCase{"NextSegmentActive", QStringLiteral("// "), QStringLiteral("私は日本語を話す"),
                {Attr(QInputMethodEvent::TextFormat, 0, 2, active_segment()), Attr(QInputMethodEvent::TextFormat, 2, 6, underline()),
                 Attr(QInputMethodEvent::Cursor, 0, 1)},
                {}, 0, 0, QStringLiteral("// "), {{0, 2, true}, {2, 6, false}}, 0, 3, 3},
    ComposeCase{"CommitWhileComposingOn", QStringLiteral("// "), QStringLiteral("はなす"), {Attr(QInputMethodEvent::Cursor, 3, 1)},
                QStringLiteral("日本語を"), 0, 0, QStringLiteral("// 日本語を"), {{0, 3, false}}, 3, 7, 7},
    ComposeCase{"ReplacementBeforeTheCursor", QStringLiteral("int x = かっこ"), {}, {}, QStringLiteral("括弧"), -3, 3,
                QStringLiteral("int x = 括弧"), {}, 0, 10, 10},
    ComposeCase{"ReplacementAroundASurrogatePair", QStringLiteral("a😀b"), {}, {}, QStringLiteral("c"), -3, 2,
                QStringLiteral("acb"), {}, 0, 2, 2},
    ComposeCase{"SelectionInTheSurroundingText", QStringLiteral("hello world"), {}, {Attr(QInputMethodEvent::Selection, 0, 5)}, {}, 0, 0,
                QStringLiteral("hello world"), {}, 0, 5, 0},
    ComposeCase{"CancelLeavesTheText", QStringLiteral("x"), {}, {}, {}, 0, 0, QStringLiteral("x"), {}, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineBox, InputMethodQueriesAnswerForTheEdit)
{
    LineBox box;
    box.show();
    box.setMaxLength(255);
    box.setText(QStringLiteral("int x;"));
    type(&box, QStringLiteral(" //"));
    QTest::keyClick(&box, Qt::Key_Left, shift);
    EXPECT_TRUE(box.inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("/"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), QStringLiteral("int x; /"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImTextAfterCursor).toString(), QStringLiteral("/"));
    // The text it sees, and the 252 characters this edit may still type.
    EXPECT_EQ(box.inputMethodQuery(Qt::ImMaximumTextLength).toInt(), 9 + 252);
    EXPECT_TRUE(box.inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhNoAutoUppercase);
    EXPECT_FALSE(box.inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhMultiLine);
}

// Composing at the right edge of a long line: the text scrolls so that what
// is composed, and its caret, stay in the box.
TEST(LineBox, ComposingAtTheRightEdgeKeepsThePreeditInView)
{
    LineBox box;
    box.resize(200, 30);
    box.show();
    box.setText(QString(200, QLatin1Char('x')));
    const QRect area = box.contentsRect().adjusted(2, 0, -2, 0);
    const auto in_view = [&](const QRect& r) { return r.left() >= area.left() - 3 && r.right() <= area.right() + 3; };

    for (const QString& preedit : {QStringLiteral("さ"), QStringLiteral("にほんごをはなす"), QString(40, QChar(u'話'))}) {
        SCOPED_TRACE(preedit.toStdString());
        QInputMethodEvent compose(preedit, {});
        QApplication::sendEvent(&box, &compose);
        EXPECT_TRUE(in_view(box.cursor_rect())) << box.cursor_rect().x();
        const auto pieces = box.preedit_pieces();
        ASSERT_EQ(pieces.size(), 1u);
        if (pieces[0].rect.width() < area.width()) EXPECT_TRUE(in_view(pieces[0].rect)) << pieces[0].rect.x() << "+" << pieces[0].rect.width();
        else EXPECT_LE(pieces[0].rect.left(), area.left()); // wider than the box: its caret end shows
    }
    // The caret at the start of a long preedit: its start shows.
    QInputMethodEvent at_start(QString(40, QChar(u'話')), {Attr(QInputMethodEvent::Cursor, 0, 1)});
    QApplication::sendEvent(&box, &at_start);
    EXPECT_TRUE(in_view(box.cursor_rect())) << box.cursor_rect().x();

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("話す"));
    QApplication::sendEvent(&box, &commit);
    EXPECT_TRUE(box.text().endsWith(QStringLiteral("x話す")));
    EXPECT_TRUE(in_view(box.cursor_rect())) << box.cursor_rect().x();
    EXPECT_TRUE(in_view(box.rect_of(box.utf8().size() - 3))); // the last character shows
}

TEST(LineBox, EnterSignalsAndALongLineIsEditedAtBothEnds)
{
    LineBox box;
    box.show();
    QSignalSpy entered(&box, &LineBox::returnPressed);
    std::string line(1 << 20, 'x');
    box.setMaxLength(1 << 21);
    box.set_utf8(line);
    type(&box, QStringLiteral("{"));
    QTest::keyClick(&box, Qt::Key_Home);
    type(&box, QStringLiteral("}"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(box.utf8(), "}" + line + "{");
}

// The designed box is 270 twips high: kanji, descenders and brackets show whole.
TEST(LineBox, GlyphsFitTheDesignedHeight)
{
    test::WindowDriver w;
    const LineBox& text4 = *w.form().Text4;
    EXPECT_TRUE(QRectF(text4.contentsRect()).contains(text4.ink_rect())) << text4.ink_rect().top() << " " << text4.ink_rect().bottom();
    EXPECT_GE(text4.display_font().pointSizeF(), 9.0); // readable still
}

} // namespace
} // namespace mirutona
