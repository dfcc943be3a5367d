// SPDX-License-Identifier: MIT
#include "about_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>

#include "core/version.h"
#include "designed_label.h"
#include "twips.h"

namespace mirutona {

AboutWindow::AboutWindow(QWidget* parent)
    // A tool window stays out of the task bar and has only a close box.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    setFixedSize(twips_x(this, 5730), twips_y(this, 1680));
    setWindowIcon(QIcon(QStringLiteral(":/mirutona/icon.png")));

    const auto label = [this](const char* name, const QString& text, int left, int top, int width, int height) {
        return place(new DesignedLabel(text, this), name, left, top, width, height);
    };
    QLabel* picIcon = place(new QLabel(this), "picIcon", 240, 240, 480, 480);
    picIcon->setPixmap(QPixmap(QStringLiteral(":/mirutona/icon.png")).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picIcon->resize(32, 32);
    label("lblTitle", QStringLiteral("ミルトナv") + QLatin1String(release), 1080, 240, 1965, 240);
    QLabel* description = label("lblDescription", QStringLiteral("Java,Cなどのソースの中かっこのチェックをします。"),
                                1050, 600, 3885, 330);
    description->setWordWrap(true);
    // The designed width holds the description only in the designed font; a
    // wider stand-in font gets the room up to the window's margin rather
    // than a smaller size than the other texts.
    const int needed = description->fontMetrics().horizontalAdvance(description->text()) + 4;
    const int room = width() - description->x() - twips_x(this, 120);
    if (needed > description->width()) description->resize(std::min(needed, room), description->height());
    label("Label1", QStringLiteral("ミルトナの開発者 2026"), 960, 960, 4095, 255)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label("Label2", QStringLiteral("mirutona.example"), 840, 1320, 4215, 255)->setAlignment(Qt::AlignCenter);

    centre_on_screen(this);
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AboutWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

} // namespace mirutona
