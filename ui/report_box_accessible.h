// SPDX-License-Identifier: MIT
#pragma once

class QAccessibleInterface;
class QObject;

namespace mirutona {

// The report box as assistive technology reads it: a read-only text of many
// lines, the current line holding the caret. Null for any other object.
QAccessibleInterface* report_box_accessible(QObject* object);

} // namespace mirutona
