// SPDX-License-Identifier: MIT
#include "check_command.h"

#include <QElapsedTimer>
#include "report_box.h"
#include <QProgressBar>

#include "colours.h"
#include "core/hint/fullwidth_hint.h"
#include "core/report/report.h"
#include "flex_grid.h"
#include "form1.h"
#include "text_convert.h"

namespace mirutona {

namespace {

constexpr qint64 frame_ms = 16;

} // namespace

void chk_click(Form1& f)
{
    const int n = f.table.line_cnt();
    if (n <= 0) return;
    f.table.chk_done = true;
    f.ProgressBar1->show();
    f.Text3->clear();
    f.note_fix.reset();

    GridModel& cells = f.MSFlexGrid1->cells();
    cells.paint_span(1, n, white);

    // The bar moves when its percentage changes, at most once a frame: each
    // move repaints it at once, and a fast check should not wait for that.
    int percent_seen = 0;
    QElapsedTimer since_move;
    since_move.start();
    ScanResult scan = scan_lines(f.table.src_line, [&](int i) {
        const int percent = static_cast<int>(i * 100.0 / n);
        if (percent == percent_seen) return;
        percent_seen = percent;
        if (since_move.elapsed() < frame_ms) return;
        f.ProgressBar1->setValue(percent); // repaints the bar
        since_move.start();
    });
    f.results = CheckResults(std::move(scan), n);
    cells.summaries_changed();
    cells.paint_rows(problem_lines(f.results.balance()), deep_pink);

    // The report's lines are made as they are shown: a line of a million
    // braces has a million of them. Last, where a brace was probably lost.
    const Balance& balance = f.results.balance();
    std::vector<QString> notes;
    const auto entries = static_cast<qsizetype>(report_size(balance));
    if (!balance.balanced()) {
        const ReadHintLines lines = [&](const HintLineVisitor& visit) {
            for (const std::string_view line : f.table.src_line)
                if (!visit(line)) break;
            return true;
        };
        const std::vector<BraceHint> found = find_hints_with_fullwidth(ScanRules{}, lines);
        for (const BraceHint& h : found) notes.push_back(to_qstring(hint_text(h)));
        // One brace put back balances the text only where one was lost.
        if (found.size() == 1) {
            if (auto fix = find_line_fix(found.front(), ScanRules{}, lines)) f.note_fix = Form1::NoteFix{entries, std::move(*fix)};
        }
    }
    f.Text3->set_lines(entries + static_cast<qsizetype>(notes.size()), [&balance, entries, notes](qsizetype i) {
        return i < entries ? to_qstring(report_entry(balance, static_cast<std::size_t>(i)).text) : notes[static_cast<std::size_t>(i - entries)];
    });

    f.ProgressBar1->hide();
    f.ProgressBar1->setValue(0);
}

} // namespace mirutona
