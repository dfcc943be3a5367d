#include "flex_grid.h"

#include <QHeaderView>
#include <QLabel>

#include "twips.h"

namespace mirutona {

FlexGrid::FlexGrid(const LineTable& table, const CheckResults& results, QWidget* parent)
    : QTableView(parent)
    , model_(table, results)
    , corner_(new QLabel(this))
{
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    // Uniform rows: the view never measures 32767 rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    corner_->setAlignment(Qt::AlignCenter);
    corner_->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        setCurrentIndex(index);
        emit DblClick();
    });
    connect(&model_, &GridModel::corner_changed, this, &FlexGrid::show_corner);
}

void FlexGrid::set_col_width(int c, int twips)
{
    const int px = twips_x(this, twips);
    if (c == 0) verticalHeader()->setFixedWidth(px);
    else setColumnWidth(c - 1, px);
}

int FlexGrid::row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

int FlexGrid::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : 1;
}

void FlexGrid::updateGeometries()
{
    QTableView::updateGeometries();
    corner_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
}

void FlexGrid::show_corner() { corner_->setText(model_.text(0, 0)); }

} // namespace mirutona
