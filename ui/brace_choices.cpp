// SPDX-License-Identifier: MIT
#include "brace_choices.h"

#include "core/check/check_results.h"
#include "text_convert.h"

namespace mirutona {

BraceChoices::BraceChoices(const CheckResults& results, QObject* parent)
    : QAbstractListModel(parent)
    , results_(results)
{
}

void BraceChoices::set_row(int r)
{
    beginResetModel();
    row_ = r;
    endResetModel();
}

int BraceChoices::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : results_.brace_count(row_); }

QVariant BraceChoices::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return to_qstring(results_.brace_piece(row_, index.row()));
}

} // namespace mirutona
