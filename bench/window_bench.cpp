// Loads a file through the real loading command of an offscreen main window
// and runs the real check command. Prints the median milliseconds of: reading
// and decoding the same file alone (the floor), reading it into lines as the
// loader does, the load, the check; then the peak resident memory in KiB and
// the number of lines: window_bench FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QFile>

#include "core/decode.h"
#include "core/file_read.h"
#include "core/source_load.h"
#include "form1.h"
#include "scripted_platform.h"

namespace {

double median_ms(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: window_bench FILE [RUNS]\n", stderr);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    mirutona::ScriptedPlatform platform;
    mirutona::Form1 form(platform);
    form.show();
    QApplication::processEvents();
    QAction* filerd = form.findChild<QAction*>(QStringLiteral("filerd"));
    QAction* chk = form.findChild<QAction*>(QStringLiteral("chk"));

    const std::string native = QFile::encodeName(path).toStdString();
    const double floor = median_ms(runs, [&] {
        auto bytes = mirutona::read_regular_file(native);
        if (bytes) (void)mirutona::decode_bytes(std::move(bytes).value());
    });
    const double floor_lines = median_ms(runs, [&] { (void)mirutona::load_source_file(native); });
    const double load = median_ms(runs, [&] {
        platform.dialog_answers.push_back(path);
        filerd->trigger();
        QApplication::processEvents();
    });
    const double check = median_ms(runs, [&] {
        chk->trigger();
        QApplication::processEvents();
    });
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f %.2f %.2f %.2f %ld %d\n", floor, floor_lines, load, check, usage.ru_maxrss, form.table.line_cnt());
    return 0;
}
