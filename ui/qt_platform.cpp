#include "qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>

#include "ui_texts.h"

namespace mirutona {

QString dialog_filter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        out << (name.contains(QLatin1Char('(')) ? name : name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

void QtPlatform::message_box(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, str::app_title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString QtPlatform::open_file_name(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), dialog_filter(filter));
}

QString QtPlatform::save_file_name(QWidget* parent, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, QString(), QString(), dialog_filter(filter));
}

bool QtPlatform::clipboard_has_text()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString QtPlatform::clipboard_text() { return QApplication::clipboard()->text(); }

void QtPlatform::set_clipboard_text(const QString& text)
{
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
}

} // namespace mirutona
