#include "grid_model.h"

#include <algorithm>

#include "colours.h"

namespace mirutona {

namespace {

constexpr int source_col = 2;

} // namespace

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , cells_(static_cast<std::size_t>(rows_) * cols_)
    , back_(static_cast<std::size_t>(rows_), white)
{
}

void GridModel::resize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    beginResetModel();
    if (cols == cols_) {
        cells_.resize(static_cast<std::size_t>(rows) * cols);
    } else {
        std::vector<QString> cells(static_cast<std::size_t>(rows) * cols);
        for (int r = 0; r < std::min(rows, rows_); ++r) {
            for (int c = 0; c < std::min(cols, cols_); ++c) {
                cells[static_cast<std::size_t>(r) * cols + c] = std::move(cell(r, c));
            }
        }
        cells_ = std::move(cells);
    }
    back_.resize(static_cast<std::size_t>(rows), white);
    rows_ = rows;
    cols_ = cols;
    endResetModel();
}

void GridModel::set_rows(int n) { resize(n, cols_); }
void GridModel::set_cols(int n) { resize(rows_, n); }

void GridModel::clear()
{
    beginResetModel();
    std::fill(cells_.begin(), cells_.end(), QString());
    std::fill(back_.begin(), back_.end(), white);
    endResetModel();
}

QString GridModel::text(int r, int c) const { return valid(r, c) ? cell(r, c) : QString(); }

QRgb GridModel::back_color(int r) const { return r >= 0 && r < rows_ ? back_[static_cast<std::size_t>(r)] : white; }

void GridModel::set_text(int r, int c, const QString& text)
{
    if (!valid(r, c)) return;
    cell(r, c) = text;
    if (r == 0) {
        if (c == 0) emit corner_changed();
        else emit headerDataChanged(Qt::Horizontal, c - 1, c - 1);
    } else if (c == 0) {
        emit headerDataChanged(Qt::Vertical, r - 1, r - 1);
    } else {
        changed_rows(r, r, c, c);
    }
}

void GridModel::set_column(int c, int first_row, std::vector<QString> texts)
{
    if (c < 0 || c >= cols_ || first_row < 1 || texts.empty()) return;
    const int last = std::min(rows_ - 1, first_row + static_cast<int>(texts.size()) - 1);
    for (int r = first_row; r <= last; ++r) cell(r, c) = std::move(texts[static_cast<std::size_t>(r - first_row)]);
    if (c == 0) emit headerDataChanged(Qt::Vertical, first_row - 1, last - 1);
    else changed_rows(first_row, last, c, c);
}

void GridModel::reset_column(int c, int first_row, int last_row, QRgb back)
{
    first_row = std::max(first_row, 1);
    last_row = std::min(last_row, rows_ - 1);
    if (c < 1 || c >= cols_ || first_row > last_row) return;
    for (int r = first_row; r <= last_row; ++r) {
        cell(r, c) = QString();
        back_[static_cast<std::size_t>(r)] = back;
    }
    changed_rows(first_row, last_row, c, std::min(source_col, cols_ - 1));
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
    if (first <= last) changed_rows(first, last, source_col, source_col);
}

void GridModel::paint_span(int from, int to, QRgb back)
{
    from = std::max(from, 1);
    to = std::min(to, rows_ - 1);
    if (from > to) return;
    std::fill(back_.begin() + from, back_.begin() + to + 1, back);
    changed_rows(from, to, source_col, source_col);
}

void GridModel::changed_rows(int first, int last, int first_col, int last_col)
{
    if (first_col < 1 || last_col >= cols_ || first_col > last_col) return;
    emit dataChanged(index(first - 1, first_col - 1), index(last - 1, last_col - 1));
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - 1; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_ - 1; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const int r = index.row() + 1;
    const int c = index.column() + 1;
    if (!index.isValid() || !valid(r, c)) return {};
    if (role == Qt::DisplayRole) return cell(r, c);
    if (role == Qt::BackgroundRole && c == source_col) return QColor(back_[static_cast<std::size_t>(r)]);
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
