// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace mirutona {

// The buttons a question box can offer.
enum class Answer { yes, no, save, discard, cancel };

// What the windows need of the desktop: message boxes, question boxes, file
// dialogs and the clipboard. The program passes QtPlatform; tests pass a scripted one.
class Platform {
public:
    virtual ~Platform() = default;

    // A message box titled "ミルトナ" with an OK button only and no icon;
    // `details`, if any, below the text (why, and which file).
    virtual void message_box(QWidget* parent, const QString& text, const QString& details = {}) = 0;

    // A question box titled "ミルトナ" offering `buttons` in order; `default_answer`
    // is the one Enter picks. Closing the box answers cancel, or no when cancel is not offered.
    virtual Answer question(QWidget* parent, const QString& text, const QList<Answer>& buttons, Answer default_answer) = 0;

    // Filters are given as "name|pattern|name|pattern"; the dialog starts in
    // `folder` (the working folder when empty). An empty result means cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& filter, const QString& folder) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& filter, const QString& folder) = 0;

    virtual bool clipboard_has_text() = 0;
    virtual QString clipboard_text() = 0;
    virtual void set_clipboard_text(const QString& text) = 0; // replaces whatever the clipboard held
};

} // namespace mirutona
