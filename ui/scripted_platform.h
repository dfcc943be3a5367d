// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>

#include <QStringList>

#include "platform.h"

namespace mirutona {

// Records every message box and answers file dialogs from a script, with a
// clipboard of its own: for running the windows with no person present.
class ScriptedPlatform : public Platform {
public:
    void message_box(QWidget* parent, const QString& text, const QString& details = {}) override;
    Answer question(QWidget* parent, const QString& text, const QList<Answer>& buttons, Answer default_answer) override;
    QString open_file_name(QWidget* parent, const QString& filter, const QString& folder) override;
    QString save_file_name(QWidget* parent, const QString& filter, const QString& folder) override;
    bool clipboard_has_text() override { return clip_has_text; }
    QString clipboard_text() override { return clip; }
    void set_clipboard_text(const QString& text) override;

    QStringList messages;              // every message box shown, in order
    QStringList message_details;       // and what each said below its text
    QStringList questions;             // every question box shown, in order
    std::deque<Answer> answers;        // next answers of question boxes; none left means the default
    std::function<void(const QString&)> while_asking; // what happens elsewhere while a question is open
    std::deque<QString> dialog_answers; // next answers of file dialogs; none left means cancel
    QStringList dialog_filters;         // the filter of every dialog shown
    QStringList dialog_folders;         // and the folder it started in
    bool clip_has_text = false;
    QString clip;
    int clipboard_writes = 0;
};

} // namespace mirutona
