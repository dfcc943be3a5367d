#include "check_command.h"

#include <QPlainTextEdit>
#include <QProgressBar>

#include "colours.h"
#include "core/report.h"
#include "flex_grid.h"
#include "form1.h"
#include "text_convert.h"

namespace mirutona {

void chk_click(Form1& f)
{
    const int n = f.table.line_cnt();
    if (n <= 0) return;
    f.table.chk_done = true;
    f.ProgressBar1->show();
    f.Text3->clear();

    GridModel& cells = f.MSFlexGrid1->cells();
    cells.reset_column(1, 1, n, white);

    int shown = -1;
    ScanResult scan = scan_lines(f.table.src_line, [&](int i) {
        const int percent = static_cast<int>(i * 100.0 / n);
        if (percent == shown) return;
        shown = percent;
        f.ProgressBar1->setValue(percent);
        f.ProgressBar1->repaint();
    });
    f.results = CheckResults(std::move(scan), n);

    std::vector<QString> summaries(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) summaries[static_cast<std::size_t>(r - 1)] = to_qstring(f.results.brace_info(r));
    cells.set_column(1, 1, std::move(summaries));
    cells.paint_rows(problem_lines(f.results.balance()), deep_pink);

    QString report;
    for (const ReportEntry& entry : mirutona::report(f.results.balance())) report += to_qstring(entry.text) + QLatin1Char('\n');
    f.Text3->setPlainText(report);

    f.ProgressBar1->hide();
    f.ProgressBar1->setValue(0);
}

} // namespace mirutona
