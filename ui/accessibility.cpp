// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include <QAccessible>

#include "line_box_accessible.h"
#include "report_box_accessible.h"

namespace mirutona {

namespace {

QAccessibleInterface* own_controls(const QString&, QObject* object)
{
    if (QAccessibleInterface* line_box = line_box_accessible(object)) return line_box;
    return report_box_accessible(object);
}

} // namespace

void install_accessibility()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(own_controls);
}

void announce_text_change(QObject* object, int position, const QString& removed, const QString& inserted)
{
    if (!QAccessible::isActive()) return;
    const QString gone = removed.left(announced_chars);
    const QString came = inserted.left(announced_chars);
    if (gone.isEmpty() && came.isEmpty()) return;
    if (gone.isEmpty()) {
        QAccessibleTextInsertEvent event(object, position, came);
        QAccessible::updateAccessibility(&event);
    } else if (came.isEmpty()) {
        QAccessibleTextRemoveEvent event(object, position, gone);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(object, position, gone, came);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace mirutona
