// SPDX-License-Identifier: MIT
#include "colours.h"

#include <algorithm>
#include <cmath>

namespace mirutona {

namespace {

double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t), static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

double contrast_ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on(const QColor& text, const QColor& background)
{
    if (contrast_ratio(text, background) >= readable_contrast) return text;
    const QColor target = contrast_ratio(Qt::black, background) > contrast_ratio(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    // The least step towards the target that is enough; the target itself
    // when even that is not (a background of middle grey).
    double low = 0;
    double high = 1;
    for (int i = 0; i < 16; ++i) {
        const double t = (low + high) / 2;
        (contrast_ratio(mixed(text, target, t), background) >= readable_contrast ? high : low) = t;
    }
    QColor out = mixed(text, target, high);
    // 8-bit channels round; one more step where rounding fell short.
    out = QColor(out.rgb());
    for (int i = 0; i < 8 && contrast_ratio(out, background) < readable_contrast; ++i) out = QColor(mixed(out, target, 0.1).rgb());
    return out;
}

} // namespace mirutona
