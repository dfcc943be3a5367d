// SPDX-License-Identifier: MIT
#include "scripted_platform.h"

namespace mirutona {

void ScriptedPlatform::message_box(QWidget*, const QString& text, const QString& details)
{
    messages << text;
    message_details << details;
}

Answer ScriptedPlatform::question(QWidget*, const QString& text, const QList<Answer>& buttons, Answer default_answer)
{
    questions << text;
    if (while_asking) while_asking(text);
    if (answers.empty()) return default_answer;
    const Answer answer = answers.front();
    answers.pop_front();
    return buttons.contains(answer) ? answer : default_answer;
}

QString ScriptedPlatform::open_file_name(QWidget*, const QString& filter, const QString& folder)
{
    dialog_filters << filter;
    dialog_folders << folder;
    if (dialog_answers.empty()) return {};
    QString answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
}

QString ScriptedPlatform::save_file_name(QWidget* parent, const QString& filter, const QString& folder)
{
    return open_file_name(parent, filter, folder);
}

void ScriptedPlatform::set_clipboard_text(const QString& text)
{
    clip = text;
    clip_has_text = true;
    ++clipboard_writes;
}

} // namespace mirutona
