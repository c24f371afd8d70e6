#include "app/qt/ListView.h"

#include "app/behaviour/FormDescription.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace pelmora {

TRowModel::TRowModel(QObject* parent) : QAbstractTableModel(parent) {}

void TRowModel::ShowRows(const TRowOrder* order)
{
    beginResetModel();
    FOrder = order;
    FCount = order ? int(order->Shown().size()) : 0;
    endResetModel();
}

int TRowModel::OrderRow(int row) const
{
    // The order may have moved on since it was shown: its rows are read only as they are now.
    if (!FOrder || row < 0 || row >= FCount || size_t(row) >= FOrder->Shown().size())
        return -1;
    return FOrder->Shown()[size_t(row)];
}

TFeedRow TRowModel::Row(int row) const
{
    const int at = OrderRow(row);
    return at >= 0 ? FOrder->Row(at) : TFeedRow();
}

int TRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

int TRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TRowModel::data(const QModelIndex& index, int role) const
{
    const int at = index.isValid() ? OrderRow(index.row()) : -1;
    if (at < 0)
        return {};
    if (role == Qt::DisplayRole) {
        const std::string_view cell = FOrder->Cell(at, index.column());
        return QString::fromUtf8(cell.data(), qsizetype(cell.size()));
    }
    if (role == Qt::ToolTipRole) {
        const std::string tip = ShownToolTips(FOrder->Row(at))[size_t(index.column())];
        return tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip));
    }
    return {};
}

QVariant TRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= kColumnCount)
        return {};
    return QString::fromUtf8(kListView1Columns[size_t(section)].Caption);
}

TListView::TListView(QWidget* parent) : QTreeView(parent), FModel(new TRowModel(this))
{
    setModel(FModel);
    // The tree fits the column itself; the window's behaviour decides instead.
    header()->disconnect(SIGNAL(sectionHandleDoubleClicked(int)), this, nullptr);
    connect(header(), &QHeaderView::sectionHandleDoubleClicked, this,
            &TListView::DividerDblClick);
}

void TListView::ShowRows(const TRowOrder* order)
{
    FModel->ShowRows(order);
}

int TListView::RowCount() const
{
    return FModel->rowCount();
}

TFeedRow TListView::Row(int row) const
{
    return FModel->Row(row);
}

QString TListView::CellText(int row, int column) const
{
    return FModel->data(FModel->index(row, column), Qt::DisplayRole).toString();
}

QString TListView::CellToolTip(int row, int column) const
{
    return FModel->data(FModel->index(row, column), Qt::ToolTipRole).toString();
}

QString TListView::Caption(int column) const
{
    return FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QRect TListView::RowRect(int row) const
{
    QRect rect;
    for (int column = 0; column < kColumnCount; ++column)
        rect = rect.united(visualRect(FModel->index(row, column)));
    return rect;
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
    const int count = RowCount();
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
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace pelmora
