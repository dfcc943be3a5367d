// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>

namespace mirutona {

class CheckResults;

// The entries of the choice window's list: the pieces of one row's brace
// summary, made when shown, so that a line of a million braces fills the list at once.
class BraceChoices : public QAbstractListModel {
    Q_OBJECT

public:
    explicit BraceChoices(const CheckResults& results, QObject* parent = nullptr);

    void set_row(int r); // the row whose braces are listed

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const CheckResults& results_;
    int row_ = 0;
};

} // namespace mirutona
