// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

namespace mirutona {

// Paints the grid's cells: a cell's colour stays visible when it is current
// or selected (a frame marks those instead of a fill), and source cells show
// their lines as the window shows every line (see shown_text.h), marks in a
// colour of their own.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace mirutona
