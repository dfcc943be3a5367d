#pragma once

#include <QString>

class QWidget;

namespace mirutona {

// What the windows need of the desktop: message boxes, file dialogs and the
// clipboard. The program passes QtPlatform; tests pass a scripted one.
class Platform {
public:
    virtual ~Platform() = default;

    // A message box titled "ミルトナ" with an OK button only and no icon.
    virtual void message_box(QWidget* parent, const QString& text) = 0;

    // Filters are given as "name|pattern|name|pattern". An empty result means cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& filter) = 0;

    virtual bool clipboard_has_text() = 0;
    virtual QString clipboard_text() = 0;
    virtual void set_clipboard_text(const QString& text) = 0; // replaces whatever the clipboard held
};

} // namespace mirutona
