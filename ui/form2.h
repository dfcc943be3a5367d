// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

namespace mirutona {

class BraceChoices;
class CheckResults;

// The brace choice window: lists the braces of one line; picking one
// highlights its span. Hidden, not destroyed, between uses; Escape hides it.
class Form2 : public QDialog {
    Q_OBJECT

public:
    Form2(QWidget* parent, const CheckResults& results);

    BraceChoices& choices() { return *choices_; } // Combo1's entries

    QLabel* Label1;
    QComboBox* Combo1;
    QLabel* Label2; // invisible: the row whose braces are listed

signals:
    void Combo1_Click(const QString& entry);

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BraceChoices* choices_;
};

} // namespace mirutona
