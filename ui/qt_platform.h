#pragma once

#include "platform.h"

namespace mirutona {

class QtPlatform : public Platform {
public:
    void message_box(QWidget* parent, const QString& text) override;
    Answer question(QWidget* parent, const QString& text, const QList<Answer>& buttons, Answer default_answer) override;
    QString open_file_name(QWidget* parent, const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& filter) override;
    bool clipboard_has_text() override;
    QString clipboard_text() override;
    void set_clipboard_text(const QString& text) override;
};

// "Cソース(*.c)|*.c|その他(*.*)|*.*" in the file dialog's own form.
QString dialog_filter(const QString& filter);

} // namespace mirutona
