#include "about_window.h"

#include <QCloseEvent>
#include <QLabel>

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

    const auto label = [this](const char* name, const QString& text, int left, int top, int width, int height) {
        return place(new DesignedLabel(text, this), name, left, top, width, height);
    };
    QLabel* picIcon = place(new QLabel(this), "picIcon", 240, 240, 480, 480);
    picIcon->setPixmap(QPixmap(QStringLiteral(":/mirutona/icon.png")).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picIcon->resize(32, 32);
    label("lblTitle", QStringLiteral("ミルトナv1.05"), 1080, 240, 1965, 240);
    QLabel* description = label("lblDescription", QStringLiteral("Java,Cなどのソースの中かっこのチェックをします。"),
                                1050, 600, 3885, 330);
    description->setWordWrap(true);
    label("Label1", QStringLiteral("ミルトナの開発者 2026"), 960, 960, 4095, 255)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label("Label2", QStringLiteral("mirutona.example"), 840, 1320, 4215, 255)->setAlignment(Qt::AlignCenter);

    centre_on_screen(this);
}

void AboutWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

} // namespace mirutona
