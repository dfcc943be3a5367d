// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

class QPainter;

namespace mirutona {

// A label that shows its text whole within its designed size, with the fonts
// that stand in for the designed ones: lines are set as close as the glyphs
// allow, wrapped where the label wraps, and only if that is not enough the
// font gets smaller, half a point at a time.
class DesignedLabel : public QLabel {
    Q_OBJECT

public:
    explicit DesignedLabel(const QString& text, QWidget* parent = nullptr);

    // Paints the text with its top-left corner of the label at `origin`,
    // unclipped: tests look for ink outside the label.
    void paint_text(QPainter& painter, QPointF origin) const;
    QFont fitted_font() const; // the font the text is shown in

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Fit {
        QFont font;
        qreal line_height = 0;
        qreal ascent = 0; // from a line's top to its baseline
        QStringList lines;
    };
    Fit fit(const QFont& font) const;
    const Fit& fitted() const; // made again when the text, the font or the size changed

    mutable Fit fitted_;
    mutable QString fitted_for_;
    mutable QSize fitted_size_;
};

} // namespace mirutona
