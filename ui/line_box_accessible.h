// SPDX-License-Identifier: MIT
#pragma once

class QAccessibleInterface;
class QObject;

namespace mirutona {

// Lets assistive technology (over AT-SPI on Linux) read the line boxes as the
// editable texts they are: their text, caret and selection, in characters of
// the text as Qt counts them. Null for any other object.
QAccessibleInterface* line_box_accessible(QObject* object);

} // namespace mirutona
