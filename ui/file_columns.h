// SPDX-License-Identifier: MIT
#pragma once

#include <QIdentityProxyModel>

namespace mirutona {

// The file dialogs' size, type and date columns in Japanese whatever the
// user's locale: Qt formats sizes and dates in the system locale, and
// names a folder in English.
class FileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace mirutona
