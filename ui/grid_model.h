#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

namespace mirutona {

// The cells of the grid in its own coordinates: row 0 is the header row and
// column 0 the line-number column; both are shown by the view's headers, so
// the model's items are the cells from (1, 1) on. Only the source column
// (2) carries a background colour. Every bulk change signals once.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    void set_rows(int n); // rows past n go, new rows are empty
    void set_cols(int n);
    void clear();         // every text empty, every colour white

    QString text(int r, int c) const;
    void set_text(int r, int c, const QString& text);
    QRgb back_color(int r) const;

    // Bulk changes: one signal each, whatever the number of rows.
    void set_column(int c, int first_row, std::vector<QString> texts);
    void reset_column(int c, int first_row, int last_row, QRgb back);
    void paint_rows(const std::vector<int>& rows, QRgb back);
    void paint_span(int from, int to, QRgb back);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void corner_changed(); // cell (0, 0), which no header shows

private:
    bool valid(int r, int c) const { return r >= 0 && r < rows_ && c >= 0 && c < cols_; }
    QString& cell(int r, int c) { return cells_[static_cast<std::size_t>(r) * cols_ + c]; }
    const QString& cell(int r, int c) const { return cells_[static_cast<std::size_t>(r) * cols_ + c]; }
    void changed_rows(int first, int last, int first_col, int last_col);
    void resize(int rows, int cols);

    int rows_ = 2;
    int cols_ = 2;
    std::vector<QString> cells_;
    std::vector<QRgb> back_; // per row, the source cell's colour
};

} // namespace mirutona
