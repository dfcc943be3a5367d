// SPDX-License-Identifier: MIT
#include "grid_model.h"

#include <algorithm>

#include "colours.h"
#include "core/check/check_results.h"
#include "core/files/line_table.h"
#include "text_convert.h"

namespace mirutona {

namespace {

constexpr int summary_col = 1;
constexpr int source_col = 2;

// A cell shows no more of a line (or of a summary) than fits on any screen; a
// line of a megabyte would otherwise be laid out whole at every repaint.
constexpr std::size_t shown_chars = 4096;
// A tool tip shows a few lines of a summary, never a screenful.
constexpr std::size_t tip_chars = 480;

} // namespace

GridModel::GridModel(const LineTable& table, const CheckResults& results, QObject* parent)
    : QAbstractTableModel(parent)
    , table_(table)
    , results_(results)
    , headers_(cols_)
    , back_(static_cast<std::size_t>(rows_), white)
{
}

void GridModel::set_rows(int n)
{
    // Rows come and go at the end, so views keep what they know of the rest.
    n = std::max(n, 1);
    if (n > rows_) {
        beginInsertRows(QModelIndex(), rows_ - 1, n - 2);
        rows_ = n;
        back_.resize(static_cast<std::size_t>(n), white);
        endInsertRows();
    } else if (n < rows_) {
        beginRemoveRows(QModelIndex(), n - 1, rows_ - 2);
        rows_ = n;
        back_.resize(static_cast<std::size_t>(n));
        endRemoveRows();
    }
}

void GridModel::set_cols(int n)
{
    n = std::max(n, 1);
    if (n == cols_) return;
    beginResetModel();
    cols_ = n;
    headers_.resize(n);
    endResetModel();
}

void GridModel::clear()
{
    headers_.fill(QString());
    std::fill(back_.begin(), back_.end(), white);
    emit corner_changed();
    refill();
}

QString GridModel::text(int r, int c) const
{
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return {};
    if (r == 0) return headers_[c];
    if (r > table_.line_cnt()) return {};
    switch (c) {
    case 0:
        return QString::number(r);
    case summary_col:
        return table_.chk_done ? to_qstring(results_.brace_info(r)) : QString();
    case source_col:
        return to_qstring(table_.src_line[static_cast<std::size_t>(r - 1)]);
    default:
        return {};
    }
}

QString GridModel::summary_for_tip(int r, bool* cut) const
{
    if (!table_.chk_done || r < 1 || r > table_.line_cnt()) return {};
    return to_qstring(results_.brace_info(r, tip_chars, cut));
}

void GridModel::set_header(int c, const QString& text)
{
    if (c < 0 || c >= cols_) return;
    headers_[c] = text;
    if (c == 0) emit corner_changed();
    else emit headerDataChanged(Qt::Horizontal, c - 1, c - 1);
}

QRgb GridModel::back_color(int r) const { return r >= 0 && r < rows_ ? back_[static_cast<std::size_t>(r)] : white; }

void GridModel::lines_changed(int first, int last) { changed(first, last, source_col, source_col); }

void GridModel::summaries_changed() { changed(1, rows_ - 1, summary_col, summary_col); }

void GridModel::refill()
{
    if (cols_ > 1) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 2);
    if (rows_ > 1) emit headerDataChanged(Qt::Vertical, 0, rows_ - 2);
    changed(1, rows_ - 1, 1, cols_ - 1);
}

void GridModel::paint_rows(const std::vector<int>& rows, QRgb back)
{
    int first = rows_;
    int last = 0;
    for (const int r : rows) {
        if (r < 1 || r >= rows_) continue;
        back_[static_cast<std::size_t>(r)] = back;
        first = std::min(first, r);
        last = std::max(last, r);
    }
    changed(first, last, source_col, source_col);
}

void GridModel::paint_span(int from, int to, QRgb back)
{
    from = std::max(from, 1);
    to = std::min(to, rows_ - 1);
    if (from > to) return;
    std::fill(back_.begin() + from, back_.begin() + to + 1, back);
    changed(from, to, source_col, source_col);
}

void GridModel::changed(int first_row, int last_row, int first_col, int last_col)
{
    first_row = std::max(first_row, 1);
    last_row = std::min(last_row, rows_ - 1);
    last_col = std::min(last_col, cols_ - 1);
    if (first_row > last_row || first_col > last_col) return;
    emit dataChanged(index(first_row - 1, first_col - 1), index(last_row - 1, last_col - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - 1; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_ - 1; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const int r = index.row() + 1;
    const int c = index.column() + 1;
    if (!index.isValid() || r >= rows_ || c >= cols_) return {};
    if (role == Qt::DisplayRole) {
        if (c == source_col && r <= table_.line_cnt()) {
            const std::string_view line = table_.src_line[static_cast<std::size_t>(r - 1)];
            if (line.size() > shown_chars) return to_qstring(line.substr(0, shown_chars));
        }
        if (c == summary_col && r <= table_.line_cnt()) return table_.chk_done ? to_qstring(results_.brace_info(r, shown_chars, nullptr)) : QString();
        return text(r, c);
    }
    if (role == Qt::BackgroundRole && c == source_col) return QColor(back_[static_cast<std::size_t>(r)]);
    // The source cells have colours of their own: their text is dark whatever the palette.
    if (role == Qt::ForegroundRole && c == source_col) return QColor(Qt::black);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return text(0, section + 1);
    return text(section + 1, 0);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace mirutona
