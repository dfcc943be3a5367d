// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace mirutona {

// frmAbout: the version window. It has its own life: it stays open when the
// main window closes, until the user closes it (its close box, or Escape).
class AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* parent = nullptr);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace mirutona
