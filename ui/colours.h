// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

namespace mirutona {

inline constexpr QRgb white = qRgb(255, 255, 255);
inline constexpr QRgb deep_pink = qRgb(255, 20, 147);     // a line with an unbalanced brace
inline constexpr QRgb pale_green = qRgb(192, 255, 192);   // a highlighted pair span
inline constexpr QRgb mark_text_colour = qRgb(150, 0, 60);        // a character shown as a mark, such as "<U+202E>"
inline constexpr QRgb mark_back_colour = qRgb(255, 250, 200);

} // namespace mirutona
