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

} // namespace mirutona
