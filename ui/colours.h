#pragma once

#include <QColor>

namespace mirutona {

inline constexpr QRgb white = qRgb(255, 255, 255);
inline constexpr QRgb deep_pink = qRgb(255, 20, 147);     // a line with an unbalanced brace
inline constexpr QRgb pale_green = qRgb(192, 255, 192);   // a highlighted pair span

} // namespace mirutona
