// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QMainWindow>

#include "core/check/check_results.h"
#include "core/hint/brace_fix.h"
#include "core/files/line_table.h"
#include "module1.h"

class QLabel;
class QProgressBar;

namespace mirutona {

class AboutWindow;
class FlexGrid;
class Form2;
class LineBox;
class Platform;
class ReportBox;

// The main window: it owns the loaded text and the last check's results,
// holds the controls, and hands each command to its own unit.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(Platform& platform, QWidget* parent = nullptr);
    ~Form1() override;

    Platform& platform;
    LineTable table;      // src_line, src_path, chk_done
    CheckResults results; // brace_info, open_cnt, close_cnt, open_pair, close_pair
    Module1 module1;
    // The last check's note and the line that puts its brace back: the
    // report line that holds the note, and the line's new text.
    struct NoteFix {
        qsizetype report_line;
        LineFix fix;
    };
    std::optional<NoteFix> note_fix;
    // Where the file dialogs start: the folder of the file last loaded or
    // chosen in this run (the working folder before any).
    QString dialog_folder;

    QLabel* Label5;
    FlexGrid* MSFlexGrid1;
    QLabel* Label3;
    LineBox* Text1;
    LineBox* Text4;
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    ReportBox* Text3;

    void init_grid();
    void show_line_cnt();

    // The window's caption; the title bar adds the mark of unsaved corrections.
    void set_caption(const QString& caption);
    QString caption() const;
    void set_corrected(bool corrected); // a line was corrected and not saved since
    int tw(int twips) const; // twips to pixels across

    AboutWindow* about_window() const { return about_; }
    Form2& choice_window(); // made when first needed, then hidden and shown again
    Form2* choice_window_if_made() const { return form2_; }

signals:
    // Neither the main window nor the About window is open any more: the program ends.
    void no_window_left();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_controls();
    void build_menus();
    void apply_resize_rule();
    void keep_outer_minimum(); // the window's outer width, frame included, snaps at its minimum
    void see_ver_click();
    void grid_dbl_click();
    void end_if_no_window();

    AboutWindow* about_ = nullptr; // frmAbout, made when first opened
    Form2* form2_ = nullptr;
};

} // namespace mirutona
