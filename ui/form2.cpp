#include "form2.h"

#include <QComboBox>
#include <QLabel>
#include <QScreen>

#include "twips.h"

namespace mirutona {

Form2::Form2(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("中かっこセレクト"));
    setFixedSize(twips_x(this, 2295), twips_y(this, 1095));

    Label1 = new QLabel(QStringLiteral("チェックしたい中かっこを選んでください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips_rect(this, 120, 120, 1935, 375));
    Label1->setWordWrap(true);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(twips_rect(this, 360, 600, 1575, 300));
    Combo1->setPlaceholderText(QStringLiteral("Combo1"));

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips_rect(this, 1560, 960, 495, 135));
    Label2->hide();

    connect(Combo1, &QComboBox::activated, this, [this](int index) { emit Combo1_Click(Combo1->itemText(index)); });

    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

} // namespace mirutona
