// SPDX-License-Identifier: MIT
#include "line_edit.h"

#include <algorithm>

#include "core/big_buffer.h"
#include "flex_grid.h"
#include "form1.h"
#include "line_box.h"

namespace mirutona {

namespace {

constexpr int typed_limit = 255;

void empty_boxes(Form1& f)
{
    f.Text1->clear();
    f.Text4->clear();
    f.Text4->setMaxLength(typed_limit);
}

} // namespace

void start_edit(Form1& f, int r)
{
    if (r < 1 || r > f.table.line_cnt()) { // a row without a line shows an empty cell
        f.Text1->setText(QString::number(r));
        f.Text4->clear();
        f.Text4->setFocus();
        return;
    }
    // The line as the table holds it, whatever its length: no copy through the grid.
    const std::string_view line = f.table.src_line[static_cast<std::size_t>(r - 1)];
    std::string copy;
    reserve_big(copy, line.size());
    copy.assign(line);
    f.Text1->setText(QString::number(r));
    // Offered whole, whatever its length: the limit is on what one edit types.
    f.Text4->set_utf8(std::move(copy));
    f.Text4->setFocus();
}

void start_fix_edit(Form1& f, const LineFix& fix)
{
    if (fix.line < 1 || fix.line > f.table.line_cnt()) return;
    f.Text1->setText(QString::number(fix.line));
    f.Text4->set_utf8(fix.text);
    f.Text4->setFocus();
}

void text4_enter(Form1& f)
{
    const int t = f.Text1->text().isEmpty() ? f.MSFlexGrid1->row() : f.Text1->text().toInt();
    if (t < 1 || t > f.table.line_cnt()) return; // no line to write into
    // The grid shows the table's line: both change at once. A line given
    // back as it was is no correction.
    if (f.Text4->utf8() != f.table.src_line[static_cast<std::size_t>(t - 1)]) {
        f.table.src_line.set(static_cast<std::size_t>(t - 1), f.Text4->utf8());
        f.note_fix.reset(); // made for the text as it was
        f.MSFlexGrid1->cells().lines_changed(t, t);
        f.set_corrected(true);
    }
    empty_boxes(f);
}

void abandon_edit(Form1& f) { empty_boxes(f); }

} // namespace mirutona
