// SPDX-License-Identifier: MIT
#include "form2.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QProxyStyle>

#include "brace_choices.h"
#include "designed_label.h"

#include "twips.h"

namespace mirutona {

namespace {

// Combo1's list drops down below it, as on the platform the window was
// designed for, instead of popping up over it: a pop-up is widened to its
// widest entry, which means measuring every entry of a list of a million.
class DropDownStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

} // namespace

Form2::Form2(QWidget* parent, const CheckResults& results)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , choices_(new BraceChoices(results, this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("中かっこセレクト"));
    setFixedSize(twips_x(this, 2295), twips_y(this, 1095));

    Label1 = place(new DesignedLabel(QStringLiteral("チェックしたい中かっこを選んでください"), this), "Label1", 120, 120, 1935, 375);
    Label1->setWordWrap(true);

    Combo1 = place(new QComboBox(this), "Combo1", 360, 600, 1575, 300);
    Combo1->setPlaceholderText(QStringLiteral("Combo1")); // until the list is first filled
    // A list of a million entries must not be measured item by item.
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* drop_down = new DropDownStyle();
    drop_down->setParent(Combo1);
    Combo1->setStyle(drop_down);
    auto* list = new QListView(Combo1);
    list->setUniformItemSizes(true);
    Combo1->setView(list);
    Combo1->setModel(choices_);
    Combo1->setAccessibleName(Label1->text());

    Label2 = place(new QLabel(QStringLiteral("Label2"), this), "Label2", 1560, 960, 495, 135);
    Label2->hide();

    Combo1->view()->window()->installEventFilter(this);
    connect(Combo1, &QComboBox::activated, this, [this](int index) { emit Combo1_Click(Combo1->itemText(index)); });

    centre_on_screen(this);
}

void Form2::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The window manager places a window it shows for the first time only
    // after the list has dropped down: the list follows to stay below Combo1.
    if (Combo1->view()->isVisible()) {
        Combo1->hidePopup();
        Combo1->showPopup();
    }
}

bool Form2::eventFilter(QObject* watched, QEvent* event)
{
    // The window asked to be active when it was shown, while the list held
    // the keyboard; a window manager may not have granted it. Once the list
    // closes the window asks again, so that keys (Escape) come to it.
    if (event->type() == QEvent::Hide && watched == Combo1->view()->window() && isVisible() && !isActiveWindow())
        activateWindow();
    return QDialog::eventFilter(watched, event);
}

} // namespace mirutona
