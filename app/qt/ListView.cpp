#include "app/qt/ListView.h"

#include <QMouseEvent>

namespace pelmora {

TListView::TListView(QWidget* parent) : QTreeWidget(parent) {}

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

void TListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace pelmora
