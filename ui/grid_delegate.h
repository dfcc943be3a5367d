#pragma once

#include <QList>
#include <QStyledItemDelegate>

namespace mirutona {

// A piece of a source line as the grid shows it: its own text, or the visible
// mark of a bidirectional control character, e.g. "<U+202E>".
struct ShownPiece {
    QString text;
    bool mark = false;
};

// A source line with its bidi control characters made visible in their
// logical place, so that they cannot reorder what the cell shows.
QList<ShownPiece> shown_pieces(const QString& line);

// "表示順を変える制御文字: U+202E RIGHT-TO-LEFT OVERRIDE (RLO)、…" for a line that
// holds such characters; empty otherwise.
QString bidi_tool_tip(const QString& line);

// Paints the grid's cells: a cell's colour stays visible when it is current
// or selected (a frame marks those instead of a fill), and source cells show
// bidi control characters as marks in a colour of their own.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace mirutona
