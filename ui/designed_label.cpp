// SPDX-License-Identifier: MIT
#include "designed_label.h"

#include <QPainter>
#include <QTextLayout>

#include "colours.h"

namespace mirutona {

namespace {

constexpr qreal smallest_points = 6;

} // namespace

DesignedLabel::DesignedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
}

DesignedLabel::Fit DesignedLabel::fit(const QFont& wanted) const
{
    const QRectF area = contentsRect();
    QFont font = wanted;
    while (true) {
        Fit f;
        f.font = font;
        // The lines as the label would break them, at its width.
        QTextLayout layout(text(), font);
        QTextOption option;
        option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(area.width());
            f.lines << text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // Lines as close as their glyphs allow: what they really reach above and
        // below the baseline, and a pixel between them.
        const QFontMetricsF fm(font);
        bool wide = false;
        qreal above = 0;
        qreal below = 0;
        for (const QString& line : f.lines) {
            const QRectF ink = fm.tightBoundingRect(line);
            above = std::max(above, -ink.top());
            below = std::max(below, ink.bottom());
            wide = wide || ink.width() > area.width();
        }
        f.ascent = above;
        f.line_height = above + below + 1;
        const bool fits = !wide && f.lines.size() * f.line_height - 1 <= area.height() + 0.01;
        if (fits || font.pointSizeF() <= smallest_points) return f;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
}

const DesignedLabel::Fit& DesignedLabel::fitted() const
{
    const QString key = text() + QLatin1Char('\n') + font().toString();
    if (key != fitted_for_ || size() != fitted_size_) {
        fitted_ = fit(font());
        fitted_for_ = key;
        fitted_size_ = size();
    }
    return fitted_;
}

QFont DesignedLabel::fitted_font() const { return fitted().font; }

void DesignedLabel::paint_text(QPainter& painter, QPointF origin) const
{
    const Fit& shown = fitted();
    const QRectF area = QRectF(contentsRect()).translated(origin);
    painter.save();
    painter.setFont(shown.font);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(readable_on(palette().color(group, foregroundRole()), palette().color(group, backgroundRole())));
    const qreal block = shown.lines.size() * shown.line_height - 1;
    const Qt::Alignment a = alignment();
    qreal top = area.top();
    if (a & Qt::AlignVCenter) top += (area.height() - block) / 2;
    else if (a & Qt::AlignBottom) top += area.height() - block;
    const QFontMetricsF fm(shown.font);
    for (const QString& line : shown.lines) {
        // Placed by its ink, so that a glyph reaching past its advance (a J, an
        // italic end) stays inside too.
        const QRectF ink = fm.tightBoundingRect(line);
        qreal x = area.left() - std::min<qreal>(0, ink.left());
        if (a & Qt::AlignHCenter) x = area.left() + (area.width() - ink.width()) / 2 - ink.left();
        else if (a & Qt::AlignRight) x = area.right() + 1 - ink.right();
        painter.drawText(QPointF(x, top + shown.ascent), line);
        top += shown.line_height;
    }
    painter.restore();
}

void DesignedLabel::paintEvent(QPaintEvent*)
{
    if (!pixmap().isNull()) {
        QPainter p(this);
        p.drawPixmap(contentsRect().topLeft(), pixmap());
        return;
    }
    QPainter p(this);
    paint_text(p, QPointF(0, 0));
}

} // namespace mirutona
