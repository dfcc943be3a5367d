// SPDX-License-Identifier: MIT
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

    // Makes cell (r, c) current and brings it into view.
    void go_to(int r, int c);
    void bring_into_view(int r); // row r, if it is off screen

signals:
    // A double-click on a cell, or Enter or F2 on the current one; read row()
    // and col() for the cell. A double-click signals once the button is up,
    // so that what it opens is not closed by the release.
    void DblClick();

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void show_corner();
    void fill_width();

    GridModel model_;
    QLabel* corner_;
    std::vector<int> designed_; // each column's width as set, in pixels
    QPersistentModelIndex pending_; // double-clicked, waiting for the release
};

} // namespace mirutona
