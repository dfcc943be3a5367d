// SPDX-License-Identifier: MIT
#include "file_columns.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>

namespace mirutona {

namespace {

enum Column { name_column, size_column, type_column, date_column };

} // namespace

QVariant FileColumns::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr || role != Qt::DisplayRole || index.column() == name_column)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale japanese(QLocale::Japanese);
    switch (index.column()) {
    case size_column:
        if (files->isDir(source)) break;
        return japanese.formattedDataSize(files->size(source));
    case type_column:
        if (files->isDir(source)) return QStringLiteral("フォルダー");
        break;
    case date_column: {
        const QDateTime when = files->lastModified(source);
        if (when.isValid()) return japanese.toString(when, QStringLiteral("yyyy/MM/dd HH:mm"));
        break;
    }
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace mirutona
