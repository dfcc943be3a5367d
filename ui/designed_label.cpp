#include "designed_label.h"

#include <QPainter>
#include <QTextLayout>

namespace mirutona {

namespace {

constexpr qreal smallest_points = 6;

// How far glyphs reach above and below the baseline, for the characters this
// program shows: Japanese, Latin letters with descenders, brackets.
struct Ink {
    qreal above;
    qreal below;
};

Ink ink_of(const QFont& font)
{
    const QRectF r = QFontMetricsF(font).tightBoundingRect(QStringLiteral("ボ漢字gqpj(){}[]|;0Á"));
    return {-r.top(), r.bottom()};
}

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
        const Ink ink = ink_of(font);
        f.ascent = ink.above + 1;
        f.line_height = ink.above + ink.below + 2;
        // The lines as the label would break them, at its width.
        QTextLayout layout(text(), font);
        QTextOption option;
        option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        bool wide = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(area.width());
            f.lines << text().mid(line.textStart(), line.textLength());
            wide = wide || line.naturalTextWidth() > area.width();
        }
        layout.endLayout();
        const bool fits = !wide && f.lines.size() * f.line_height <= area.height() + 0.01;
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
    const Fit& fitted_ = fitted();
    const QRectF area = QRectF(contentsRect()).translated(origin);
    painter.save();
    painter.setFont(fitted_.font);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const qreal block = fitted_.lines.size() * fitted_.line_height;
    const Qt::Alignment a = alignment();
    qreal top = area.top();
    if (a & Qt::AlignVCenter) top += (area.height() - block) / 2;
    else if (a & Qt::AlignBottom) top += area.height() - block;
    const QFontMetricsF fm(fitted_.font);
    for (const QString& line : fitted_.lines) {
        const QString shown = line.trimmed();
        const qreal width = fm.horizontalAdvance(shown);
        qreal x = area.left();
        if (a & Qt::AlignHCenter) x += (area.width() - width) / 2;
        else if (a & Qt::AlignRight) x += area.width() - width;
        painter.drawText(QPointF(x, top + fitted_.ascent), shown);
        top += fitted_.line_height;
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
