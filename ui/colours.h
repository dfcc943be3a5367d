// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

namespace mirutona {

inline constexpr QRgb white = qRgb(255, 255, 255);
inline constexpr QRgb deep_pink = qRgb(255, 20, 147);     // a line with an unbalanced brace
inline constexpr QRgb pale_green = qRgb(192, 255, 192);   // a highlighted pair span
inline constexpr QRgb mark_text_colour = qRgb(150, 0, 60);        // a character shown as a mark, such as "<U+202E>"
inline constexpr QRgb mark_back_colour = qRgb(255, 250, 200);

// The contrast of two colours as WCAG reckons it, from 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// Text that needs 4.5:1 against its background: the palette's colour when it
// has that, else the same colour taken towards black or white (whichever is
// further from the background) until it does. A theme's dimmed text for a
// disabled box stays dimmer than enabled text, but readable.
inline constexpr double readable_contrast = 4.5;
QColor readable_on(const QColor& text, const QColor& background);

} // namespace mirutona
