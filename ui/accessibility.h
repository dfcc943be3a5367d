// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QObject;

namespace mirutona {

// Teaches Qt's accessibility how to read the window's own controls (the
// line boxes and the report box). Once per program; later calls do nothing.
void install_accessibility();

// How much of a changed text an event carries. Assistive technology reads
// the rest through the control's text interface; a report of a million lines
// or a line of many megabytes is not copied whole for every change.
inline constexpr qsizetype announced_chars = 4096;

// Tells assistive technology that in the text of `object` (a control with a
// text interface) `removed` gave way to `inserted` at `position`, each cut to
// `announced_chars`: as a removal, an insertion or an update, as Qt's bridge
// to the desktop reads them. Nothing when both are empty.
void announce_text_change(QObject* object, int position, const QString& removed, const QString& inserted);

} // namespace mirutona
