// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QFileDialog>
#include <QStringList>

#include "platform.h"

namespace mirutona {

class QtPlatform : public Platform {
public:
    void message_box(QWidget* parent, const QString& text, const QString& details = {}) override;
    Answer question(QWidget* parent, const QString& text, const QList<Answer>& buttons, Answer default_answer) override;
    QString open_file_name(QWidget* parent, const QString& filter, const QString& folder) override;
    QString save_file_name(QWidget* parent, const QString& filter, const QString& folder) override;
    bool clipboard_has_text() override;
    QString clipboard_text() override;
    void set_clipboard_text(const QString& text) override;
};

// "Cソース(*.c)|*.c|その他(*.*)|*.*" as the file dialog's name filters.
QStringList dialog_filters(const QString& filter);

// Qt's own file dialog rather than the desktop's, so that it speaks Japanese
// with the window, set up for the filters given.
std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter);

} // namespace mirutona
