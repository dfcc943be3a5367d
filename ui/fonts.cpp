// SPDX-License-Identifier: MIT
#include "fonts.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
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

// Whether a face draws every ASCII character one cell wide and Japanese two,
// so that the columns of a source line up whatever it holds. Fontconfig calls
// such faces "dual" spacing, which Qt does not count as fixed pitch, hence the
// measuring.
bool draws_in_cells(const QString& family)
{
    QFont f(family);
    f.setPixelSize(100);
    f.setHintingPreference(QFont::PreferVerticalHinting); // advances as designed, not rounded to pixels
    const QFontMetricsF metrics(f);
    const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
    if (cell <= 0) return false;
    const auto is = [&](const QString& text, int cells) {
        return std::abs(metrics.horizontalAdvance(text) - cells * cell) < 0.01 * cell;
    };
    for (char16_t c = u' '; c <= u'~'; ++c)
        if (!is(QString(QChar(c)), 1)) return false;
    for (const QChar c : QStringLiteral("ｱﾝﾞ"))
        if (!is(QString(c), 1)) return false;
    for (const QChar c : QStringLiteral("あアン漢字「」、。ー　"))
        if (!is(QString(c), 2)) return false;
    return true;
}

QString choose_gothic_family()
{
    // The designed face, then free faces of the same shape, best known first.
    const QStringList known = {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                               QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                               QStringLiteral("TakaoGothic"), QStringLiteral("VL Gothic")};
    QStringList candidates;
    for (const QString& family : known)
        if (QFontDatabase::hasFamily(family)) candidates.append(family);
    candidates.append(QFontDatabase::families(QFontDatabase::Japanese));
    for (const QString& family : std::as_const(candidates)) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) continue;
        if (draws_in_cells(family)) return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// The first of the known faces that this machine has, else any face that
// covers Japanese and draws in cells, else the system's fixed-pitch face.
// Chosen once: fonts do not come and go while the window runs.
QString gothic_family()
{
    static const QString family = choose_gothic_family();
    return family;
}

} // namespace

QFont gothic_font(qreal point_size)
{
    QFont f = font({gothic_family()}, point_size);
    // Where no face draws Japanese in cells, the fixed-pitch face above and
    // Qt's fallback for the Japanese characters still keep ASCII in line.
    f.setStyleHint(QFont::TypeWriter);
    // Full hinting rounds each advance to whole pixels: at 11.25 pt (15 px)
    // ASCII would take 8 and kanji 15, and the columns drift apart.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

QFont p_gothic_font(qreal point_size)
{
    return font({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                 QStringLiteral("sans-serif")},
                point_size);
}

} // namespace mirutona
