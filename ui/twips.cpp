// SPDX-License-Identifier: MIT
#include "twips.h"

#include <QScreen>

namespace mirutona {

void centre_on_screen(QWidget* window)
{
    if (const QScreen* s = window->screen()) window->move(s->availableGeometry().center() - window->rect().center());
}

} // namespace mirutona
