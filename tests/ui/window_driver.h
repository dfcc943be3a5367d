// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include <QString>
#include <QStringList>

#include "flex_grid.h"
#include "form1.h"
#include "scripted_platform.h"

class QAction;

namespace mirutona::test {

using mirutona::ScriptedPlatform;

// Everything a load may change, to prove that a failed one changed nothing.
struct WindowState {
    QString caption, label5, text1, text3, text4;
    int rows = 0, cols = 0;
    QStringList cells;
    QList<QRgb> colours;
    SourceLines src_line;
    std::string src_path;
    bool chk_done = false;
    int results_lines = 0;
    bool operator==(const WindowState&) const = default;
};

// A real main window with a scripted platform, driven the way a user would:
// menu actions, drops and double-clicks.
class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();

    Form1& form() { return *form_; }
    FlexGrid& grid() { return *form_->MSFlexGrid1; }
    ScriptedPlatform platform;

    void trigger(const char* action);
    void load_file(const QString& path);     // through ファイルから読み込み
    void load_clipboard(const QString& text); // through クリップボードから読み込み
    void drop(const QList<QUrl>& urls, QWidget* on = nullptr); // on the window, or on one of its controls
    void double_click(int row, int col);

    QString cell(int r, int c) const { return form_->MSFlexGrid1->text_matrix(r, c); }
    QRgb colour(int r) const { return form_->MSFlexGrid1->cell_back_color(r); }
    QString text3() const;
    WindowState state() const;

private:
    std::unique_ptr<Form1> form_;
};

} // namespace mirutona::test

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
