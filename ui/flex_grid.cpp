// SPDX-License-Identifier: MIT
#include "flex_grid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>

#include "grid_delegate.h"
#include "shown_text.h"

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
    setTabKeyNavigation(false); // Tab leaves the grid, as it leaves every other control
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

    setItemDelegate(new GridDelegate(this));
    setAcceptDrops(false); // dropped files go to the window
    viewport()->setAcceptDrops(false);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        setCurrentIndex(index);
        pending_ = index;
    });
    connect(&model_, &GridModel::corner_changed, this, &FlexGrid::show_corner);
}

void FlexGrid::set_col_width(int c, int twips)
{
    const int px = twips_x(this, twips);
    if (c == 0) {
        verticalHeader()->setFixedWidth(px);
        return;
    }
    if (designed_.size() < std::size_t(c)) designed_.resize(c, 0);
    designed_[c - 1] = px;
    setColumnWidth(c - 1, px);
    fill_width();
}

void FlexGrid::fill_width()
{
    // The last column takes whatever width the others leave, never less
    // than it was given.
    const int last = model_.columnCount() - 1;
    if (last < 0 || std::size_t(last) >= designed_.size()) return;
    int others = 0;
    for (int c = 0; c < last; ++c) others += columnWidth(c);
    const int wanted = std::max(designed_[last], viewport()->width() - others);
    if (columnWidth(last) != wanted) setColumnWidth(last, wanted);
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

void FlexGrid::go_to(int r, int c)
{
    const QModelIndex index = cell_index(r, c);
    if (!index.isValid()) return;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void FlexGrid::bring_into_view(int r)
{
    const QModelIndex index = cell_index(r, 2);
    if (index.isValid()) scrollTo(index, QAbstractItemView::EnsureVisible);
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && currentIndex().isValid()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit DblClick();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (!pending_.isValid()) return;
    pending_ = QPersistentModelIndex();
    emit DblClick();
}

bool FlexGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid() && index.column() == 0) {
            // A summary too long for its column, whole (up to what a tool tip can show).
            const QString shown = index.data().toString();
            if (fontMetrics().horizontalAdvance(shown) > columnWidth(0) - 6) {
                bool cut = false;
                tip = model_.summary_for_tip(index.row() + 1, &cut);
                if (cut) tip += QStringLiteral("…");
            }
        } else if (index.isValid() && index.column() == 1) {
            tip = marks_tool_tip(index.data().toString());
        }
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(event);
}

void FlexGrid::updateGeometries()
{
    QTableView::updateGeometries();
    fill_width();
    corner_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
}

void FlexGrid::show_corner() { corner_->setText(model_.text(0, 0)); }

} // namespace mirutona
