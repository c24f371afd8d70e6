#include "app/qt/ListView.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace pelmora {

TListView::TListView(QWidget* parent) : QTreeWidget(parent)
{
    // The tree fits the column itself; the window's behaviour decides instead.
    header()->disconnect(SIGNAL(sectionHandleDoubleClicked(int)), this, nullptr);
    connect(header(), &QHeaderView::sectionHandleDoubleClicked, this,
            &TListView::DividerDblClick);
}

int TListView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int TListView::FocusedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TListView::SelectLastRowOnly()
{
    const int count = topLevelItemCount();
    if (count == 0)
        return;
    selectionModel()->clearCurrentIndex();
    const QModelIndex last = model()->index(count - 1, 0);
    selectionModel()->select(last, QItemSelectionModel::ClearAndSelect
                                       | QItemSelectionModel::Rows);
}

int TListView::ContentWidth(int column) const
{
    // As the tree's own fit measures it.
    return std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
}

void TListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace pelmora
