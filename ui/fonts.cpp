// SPDX-License-Identifier: MIT
#include "fonts.h"

#include <QStringList>

namespace mirutona {

namespace {

QFont font(const QStringList& families, qreal point_size)
{
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(point_size);
    return f;
}

} // namespace

QFont gothic_font(qreal point_size)
{
    return font({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                 QStringLiteral("monospace")},
                point_size);
}

QFont p_gothic_font(qreal point_size)
{
    return font({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                 QStringLiteral("sans-serif")},
                point_size);
}

} // namespace mirutona
