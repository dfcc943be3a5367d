// SPDX-License-Identifier: MIT
#include "qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

#include "file_columns.h"
#include "ui_texts.h"

namespace mirutona {

namespace {

QString caption(Answer a)
{
    switch (a) {
    case Answer::yes:
        return str::yes;
    case Answer::no:
        return str::no;
    case Answer::save:
        return str::save;
    case Answer::discard:
        return str::discard;
    case Answer::cancel:
        break;
    }
    return str::cancel;
}

} // namespace

QStringList dialog_filters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "*.*" means every file, as on the platform the filters were written for,
        // a file without a dot in its name too.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
        for (QString& p : patterns) {
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        // The dialog shows the name as it is and filters by the last parentheses,
        // which it hides (HideNameFilterDetails).
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters(dialog_filters(filter));
    dialog->setProxyModel(new FileColumns(dialog.get()));
    dialog->resize(dialog->sizeHint().expandedTo(QSize(720, 440)));
    // Columns as wide as what they show; the name takes what is left.
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

namespace {

QString run_file_dialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter, const QString& folder)
{
    const auto dialog = make_file_dialog(parent, mode, filter);
    if (!folder.isEmpty()) dialog->setDirectory(folder);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles().value(0);
}

} // namespace

void QtPlatform::message_box(QWidget* parent, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::NoIcon, str::app_title, text, QMessageBox::Ok, parent);
    if (!details.isEmpty()) box.setInformativeText(details);
    box.exec();
}

Answer QtPlatform::question(QWidget* parent, const QString& text, const QList<Answer>& buttons, Answer default_answer)
{
    QMessageBox box(QMessageBox::NoIcon, str::app_title, text, QMessageBox::NoButton, parent);
    QList<QPair<QAbstractButton*, Answer>> made;
    for (const Answer a : buttons) {
        QPushButton* b = box.addButton(caption(a), a == Answer::yes || a == Answer::save ? QMessageBox::AcceptRole
                                                             : a == Answer::discard                ? QMessageBox::DestructiveRole
                                                                                                   : QMessageBox::RejectRole);
        made.append({b, a});
        if (a == default_answer) box.setDefaultButton(b);
    }
    const Answer on_close = buttons.contains(Answer::cancel) ? Answer::cancel : Answer::no;
    for (const auto& [b, a] : made) {
        if (a == on_close) box.setEscapeButton(b);
    }
    box.exec();
    for (const auto& [b, a] : made) {
        if (box.clickedButton() == b) return a;
    }
    return on_close;
}

QString QtPlatform::open_file_name(QWidget* parent, const QString& filter, const QString& folder)
{
    return run_file_dialog(parent, QFileDialog::AcceptOpen, filter, folder);
}

QString QtPlatform::save_file_name(QWidget* parent, const QString& filter, const QString& folder)
{
    return run_file_dialog(parent, QFileDialog::AcceptSave, filter, folder);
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
