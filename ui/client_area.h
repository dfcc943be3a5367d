// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace mirutona {

// The main window's inner area; reports clicks on its background, not on its controls.
class ClientArea : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void background_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace mirutona
