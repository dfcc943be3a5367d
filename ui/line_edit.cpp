#include "line_edit.h"

#include <algorithm>

#include <QLineEdit>

#include "flex_grid.h"
#include "form1.h"
#include "text_convert.h"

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
    const QString line = f.MSFlexGrid1->text_matrix(r, 2);
    f.Text1->setText(QString::number(r));
    // A longer line is offered whole; only typing beyond it is limited.
    f.Text4->setMaxLength(std::max(typed_limit, static_cast<int>(line.size())));
    f.Text4->setText(line);
    f.Text4->setFocus();
}

void text4_enter(Form1& f)
{
    const int t = f.Text1->text().isEmpty() ? f.MSFlexGrid1->row() : f.Text1->text().toInt();
    if (t < 1 || t > f.table.line_cnt()) return; // no line to write into
    // The grid shows the table's line: both change at once.
    f.table.src_line.set(static_cast<std::size_t>(t - 1), to_utf8(f.Text4->text()));
    f.MSFlexGrid1->cells().lines_changed(t, t);
    f.set_corrected(true);
    empty_boxes(f);
}

void abandon_edit(Form1& f) { empty_boxes(f); }

} // namespace mirutona
