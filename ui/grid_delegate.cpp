#include "grid_delegate.h"

#include <QApplication>
#include <QPainter>

#include "core/bidi.h"

namespace mirutona {

namespace {

constexpr int source_column = 1; // of the model, whose columns start at the grid's column 1
const QColor mark_text(150, 0, 60);
const QColor mark_back(255, 250, 200);

} // namespace

QList<ShownPiece> shown_pieces(const QString& line)
{
    QList<ShownPiece> out;
    qsizetype plain_start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!is_bidi_control(line[i].unicode())) continue; // every one of them is in the BMP
        if (i > plain_start) out.append({line.mid(plain_start, i - plain_start), false});
        out.append({QLatin1Char('<') + QString::fromStdString(code_point_name(line[i].unicode())) + QLatin1Char('>'), true});
        plain_start = i + 1;
    }
    if (plain_start < line.size() || out.isEmpty()) out.append({line.mid(plain_start), false});
    return out;
}

QString bidi_tool_tip(const QString& line)
{
    QString names;
    QList<char16_t> seen;
    for (const QChar c : line) {
        if (!is_bidi_control(c.unicode()) || seen.contains(c.unicode())) continue;
        seen.append(c.unicode());
        if (!names.isEmpty()) names += QStringLiteral("、");
        names += QString::fromStdString(code_point_name(c.unicode())) + QLatin1Char(' ') + QString::fromLatin1(bidi_control_name(c.unicode()));
    }
    return names.isEmpty() ? QString() : QStringLiteral("表示順を変える制御文字: ") + names;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const bool marked = o.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The view has filled a selected cell with the selection colour already;
    // the cell's own colour goes over it.
    painter->fillRect(option.rect, o.backgroundBrush.style() != Qt::NoBrush ? o.backgroundBrush : option.palette.brush(QPalette::Base));

    const QList<ShownPiece> pieces = index.column() == source_column ? shown_pieces(o.text) : QList<ShownPiece>{};
    if (pieces.size() <= 1) {
        QStyledItemDelegate::paint(painter, o, index);
    } else {
        // The background as the style paints it, then the pieces left to right.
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
            if (piece.mark) {
                painter->fillRect(QRect(x, area.top() + 1, width, area.height() - 2), mark_back);
                painter->setPen(mark_text);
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
