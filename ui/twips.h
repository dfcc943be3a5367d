// SPDX-License-Identifier: MIT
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

// Gives a control its designed name, place and size (in twips, within its parent).
template <class W>
W* place(W* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(twips_rect(control, left, top, width, height));
    return control;
}

// Puts a window in the middle of its screen's free area.
void centre_on_screen(QWidget* window);

} // namespace mirutona
