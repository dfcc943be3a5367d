// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

namespace mirutona {

// The designed Japanese fonts, falling back to what this machine has.
QFont gothic_font(qreal point_size);   // ＭＳ ゴシック (fixed pitch)
QFont p_gothic_font(qreal point_size); // ＭＳ Ｐゴシック (proportional)

} // namespace mirutona
