// SPDX-License-Identifier: MIT
// The window offscreen, driven through its real commands. Prints one line per
// measure, "NAME MILLISECONDS" (the median of RUNS runs), then "peak KIB":
//   window_bench LINES_FILE LONG_LINE_FILE BRACES_FILE OPEN_FILE [RUNS]
// LINES_FILE is the largest text the window takes in lines (32767); LONG_LINE_FILE
// one line as long as it takes (64 MiB); BRACES_FILE one line of a million
// braces that pair up; OPEN_FILE one line of a million { (a million report lines).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include "core/text/decode.h"
#include "core/files/file_read.h"
#include "core/files/source_load.h"
#include "flex_grid.h"
#include "form1.h"
#include "highlight.h"
#include "line_box.h"
#include "line_edit.h"
#include "report_box.h"
#include "scripted_platform.h"

namespace {

double median_ms(int runs, const std::function<void()>& work, const std::function<void()>& before = {})
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        if (before) before();
        const auto start = std::chrono::steady_clock::now();
        work();
        QApplication::processEvents(); // the repaint it causes
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: window_bench LINES_FILE LONG_LINE_FILE BRACES_FILE OPEN_FILE [RUNS]\n", stderr);
        return 2;
    }
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 7;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mirutona::ScriptedPlatform platform;
    mirutona::Form1 form(platform);
    form.resize(900, form.height());
    form.show();
    QApplication::processEvents();
    QAction* filerd = form.findChild<QAction*>(QStringLiteral("filerd"));
    QAction* chk = form.findChild<QAction*>(QStringLiteral("chk"));
    const auto load = [&](const char* file) {
        platform.dialog_answers.push_back(QString::fromLocal8Bit(file));
        filerd->trigger();
    };
    const auto type = [&](const QString& text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(form.Text4, &key);
    };

    // The largest text in lines: loading and checking it, beside reading it alone.
    const std::string native = QFile::encodeName(QString::fromLocal8Bit(argv[1])).toStdString();
    std::printf("read+decode %.2f\n", median_ms(runs, [&] {
        auto bytes = mirutona::read_regular_file(native);
        if (bytes) (void)mirutona::decode_bytes(std::move(bytes).value());
    }));
    std::printf("into-lines %.2f\n", median_ms(runs, [&] { (void)mirutona::load_source_file(native); }));
    std::printf("load %.2f\n", median_ms(runs, [&] { load(argv[1]); }));
    std::printf("check %.2f\n", median_ms(runs, [&] { chk->trigger(); }));
    std::printf("lines %d\n", form.table.line_cnt());

    // One line of 64 MiB: loading, checking, opening it in the edit box, a
    // keystroke at its end and at its start, writing it back.
    std::printf("long-load %.2f\n", median_ms(runs, [&] { load(argv[2]); }));
    std::printf("long-check %.2f\n", median_ms(runs, [&] { chk->trigger(); }));
    std::printf("long-edit %.2f\n", median_ms(runs, [&] { mirutona::start_edit(form, 1); }));
    // Typing stops at the line's own length: each keystroke here replaces the
    // character before the cursor (a backspace, then the key).
    const auto key = [&](Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(form.Text4, &e);
    };
    std::printf("long-key-end %.2f\n", median_ms(runs, [&] {
        key(Qt::Key_Backspace);
        type(QStringLiteral("x"));
    }));
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    std::printf("long-key-start %.2f\n", median_ms(runs, [&] {
        key(Qt::Key_Backspace);
        type(QStringLiteral("x"));
    }));
    std::printf("long-commit %.2f\n", median_ms(runs, [&] { mirutona::text4_enter(form); }, [&] { mirutona::start_edit(form, 1); }));

    // A line of a million braces: checking it and filling the choice list.
    form.set_corrected(false); // the bench's corrections are not to be saved
    load(argv[3]);
    std::printf("braces-check %.2f\n", median_ms(runs, [&] { chk->trigger(); }));
    std::printf("braces-choices %.2f\n", median_ms(runs, [&] { mirutona::show_choices(form, 1); }));

    // A line of a million {: a million report lines, and the summary's tool tip.
    load(argv[4]);
    std::printf("open-check %.2f\n", median_ms(runs, [&] { chk->trigger(); }));
    std::printf("open-lines %d\n", form.Text3->line_count() > 0 ? static_cast<int>(form.Text3->line_count()) : 0);
    std::printf("open-tip %.2f\n", median_ms(runs, [&] {
        bool cut = false;
        (void)form.MSFlexGrid1->cells().summary_for_tip(1, &cut);
    }));

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak %ld\n", usage.ru_maxrss);
    return 0;
}
