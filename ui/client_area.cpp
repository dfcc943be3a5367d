// SPDX-License-Identifier: MIT
#include "client_area.h"

#include <QMouseEvent>

namespace mirutona {

void ClientArea::mousePressEvent(QMouseEvent* event)
{
    // Labels pass their clicks on to us; only the bare background counts.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) emit background_clicked();
    QWidget::mousePressEvent(event);
}

} // namespace mirutona
