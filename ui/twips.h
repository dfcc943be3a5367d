#pragma once

#include <QRect>
#include <QWidget>

namespace mirutona {

// Screen lengths are designed in twips (1/1440 inch); pixels follow the logical DPI.
inline int twips_x(const QWidget* w, int twips) { return qRound(twips * w->logicalDpiX() / 1440.0); }
inline int twips_y(const QWidget* w, int twips) { return qRound(twips * w->logicalDpiY() / 1440.0); }

inline QRect twips_rect(const QWidget* w, int left, int top, int width, int height)
{
    return QRect(twips_x(w, left), twips_y(w, top), twips_x(w, width), twips_y(w, height));
}

} // namespace mirutona
