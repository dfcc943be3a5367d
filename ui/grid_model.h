// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>

namespace mirutona {

class CheckResults;
struct LineTable;

// The grid's cells in grid coordinates: row 0 is the header row and column 0
// the line-number column, both shown by the view's headers, so the model's
// items are the cells from (1, 1) on. Row r shows line r of the table: its
// number, its summary from the last check (while that check is of this text)
// and its source. The model keeps only what is the grid's own: its shape,
// the header texts and the source cells' colours. Every change signals once.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    GridModel(const LineTable& table, const CheckResults& results, QObject* parent = nullptr);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    void set_rows(int n); // rows past n go, new rows are white
    void set_cols(int n);
    void clear();         // header texts empty, every colour white

    QString text(int r, int c) const;
    QString summary_for_tip(int r, bool* cut) const; // row r's summary, up to what a tool tip can show
    void set_header(int c, const QString& text); // the text of cell (0, c)
    QRgb back_color(int r) const;

    // The table or the results changed under these rows.
    void lines_changed(int first, int last);
    void summaries_changed();
    void refill(); // a new text: everything changed

    void paint_rows(const std::vector<int>& rows, QRgb back);
    void paint_span(int from, int to, QRgb back); // rows past the last are left out

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void corner_changed(); // cell (0, 0), which no header shows

private:
    void changed(int first_row, int last_row, int first_col, int last_col);

    const LineTable& table_;
    const CheckResults& results_;
    int rows_ = 2; // the designed shape, before the first load
    int cols_ = 2;
    QStringList headers_;
    std::vector<QRgb> back_; // per row, the source cell's colour
};

} // namespace mirutona
