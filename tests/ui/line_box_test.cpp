// SPDX-License-Identifier: MIT
#include "line_box.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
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
