// SPDX-License-Identifier: MIT
#include "grid_delegate.h"

#include <QApplication>
#include <QPainter>

#include "colours.h"
#include "shown_text.h"

namespace mirutona {

namespace {

constexpr int source_column = 1; // of the model, whose columns start at the grid's column 1

} // namespace

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const bool marked = o.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The view has filled a selected cell with the selection colour already;
    // the cell's own colour goes over it.
    painter->fillRect(option.rect, o.backgroundBrush.style() != Qt::NoBrush ? o.backgroundBrush : option.palette.brush(QPalette::Base));

    if (index.column() != source_column || shown_as_is(o.text)) {
        QStyledItemDelegate::paint(painter, o, index);
    } else {
        // The background as the style paints it, then the pieces left to right.
        const QList<ShownPiece> pieces = shown_pieces(o.text);
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget).adjusted(2, 0, -2, 0);
        painter->save();
        painter->setClipRect(area);
        painter->setFont(o.font);
        const QFontMetrics fm(o.font);
        int x = area.left();
        const int baseline = area.top() + (area.height() - fm.height()) / 2 + fm.ascent();
        for (const ShownPiece& piece : pieces) {
            const int width = fm.horizontalAdvance(piece.text);
            if (piece.mark()) {
                painter->fillRect(QRect(x, area.top() + 1, width, area.height() - 2), QColor(mark_back_colour));
                painter->setPen(QColor(mark_text_colour));
            } else {
                painter->setPen(o.palette.color(QPalette::Text));
            }
            painter->drawText(QPoint(x, baseline), piece.text);
            x += width;
            if (x > area.right()) break;
        }
        painter->restore();
    }
    if (marked) {
        // A frame instead of a fill, so that the colour of the cell stays visible.
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

} // namespace mirutona
