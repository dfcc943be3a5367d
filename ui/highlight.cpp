// SPDX-License-Identifier: MIT
#include "highlight.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>

#include "brace_choices.h"
#include "colours.h"
#include "flex_grid.h"
#include "form1.h"
#include "form2.h"
#include "platform.h"
#include "text_convert.h"
#include "ui_texts.h"

namespace mirutona {

namespace {

// Paints the rows between two ends, whichever is the smaller. Rows that no
// longer exist (a span from a longer text) are left out.
void paint_between(Form1& f, int a, int b, QRgb colour)
{
    f.MSFlexGrid1->cells().paint_span(std::min(a, b), std::max(a, b), colour);
}

} // namespace

void unhighlight(Form1& f)
{
    const Module1& m = f.module1;
    if (m.sel_from != 0 && m.sel_to != 0) paint_between(f, m.sel_from, m.sel_to, white);
}

void summary_dbl_click(Form1& f, int r)
{
    if (!f.table.chk_done) {
        f.platform.message_box(&f, str::not_checked);
        return;
    }
    const int braces = f.results.open_cnt(r) + f.results.close_cnt(r);
    if (braces == 0) return;
    if (braces >= 2) {
        show_choices(f, r);
        return;
    }
    unhighlight(f);
    Module1& m = f.module1;
    if (f.results.open_pair(1, r) > 0) {
        m.sel_from = r;
        m.sel_to = f.results.open_pair(1, r);
    }
    if (f.results.close_pair(1, r) > 0) {
        m.sel_from = f.results.close_pair(1, r);
        m.sel_to = r;
    }
    // A brace without partner keeps the span remembered before.
    if (m.sel_from == 0 || m.sel_to == 0) return;
    f.MSFlexGrid1->cells().paint_span(m.sel_from, m.sel_to, pale_green); // nothing when sel_from is the larger
    f.MSFlexGrid1->bring_into_view(m.sel_from == r ? m.sel_to : m.sel_from); // the far end
}

void show_choices(Form1& f, int r)
{
    Form2& form2 = f.choice_window();
    form2.show();
    form2.raise();
    // The entries are the summary's pieces, made as the list shows them.
    form2.choices().set_row(r);
    form2.Combo1->setPlaceholderText(QString()); // the box shows nothing but its entries
    form2.Combo1->setCurrentIndex(-1);
    form2.activateWindow();
    form2.Combo1->setFocus();
    form2.Combo1->showPopup();
    form2.Label2->setText(QString::number(r));
}

void combo1_click(Form1& f, const QString& entry)
{
    Form2& form2 = f.choice_window();
    form2.hide();
    unhighlight(f);
    Module1& m = f.module1;
    m.sel_from = form2.Label2->text().toInt();
    m.sel_to = entry.mid(1).toInt();
    if (m.sel_from == 0 || m.sel_to == 0) return;
    paint_between(f, m.sel_from, m.sel_to, pale_green);
    f.MSFlexGrid1->bring_into_view(m.sel_to); // the far end: the partner
}

} // namespace mirutona
