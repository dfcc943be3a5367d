#pragma once

#include <vector>

#include <QTableView>

#include "grid_model.h"

class QLabel;

namespace mirutona {

// The grid control: a table whose header row (row 0) and line-number column
// (column 0) stay fixed, addressed in grid coordinates throughout. It shows
// the window's line table and the results of its last check.
class FlexGrid : public QTableView {
    Q_OBJECT

public:
    FlexGrid(const LineTable& table, const CheckResults& results, QWidget* parent = nullptr);

    GridModel& cells() { return model_; }
    const GridModel& cells() const { return model_; }

    void clear() { model_.clear(); }
    int rows() const { return model_.rows(); }
    int cols() const { return model_.cols(); }
    void set_rows(int n) { model_.set_rows(n); }
    void set_cols(int n) { model_.set_cols(n); }
    void set_col_width(int c, int twips);
    QString text_matrix(int r, int c) const { return model_.text(r, c); }
    QRgb cell_back_color(int r) const { return model_.back_color(r); }

    // The current cell: the one clicked last; (1, 1) before any click.
    int row() const;
    int col() const;

    // The view's place of a grid cell, for tests and highlighting.
    QModelIndex cell_index(int r, int c) const { return model_.index(r - 1, c - 1); }

signals:
    void DblClick(); // read row() and col() for the cell

protected:
    void updateGeometries() override;

private:
    void show_corner();

    GridModel model_;
    QLabel* corner_;
};

} // namespace mirutona
