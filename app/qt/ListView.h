// The window's report-style list: flat rows over the behaviour's own, read where they lie, and
// double-clicks reported anywhere.
#pragma once

#include "app/behaviour/RowOrder.h"

#include <QAbstractTableModel>
#include <QTreeView>

namespace pelmora {

// The list's rows as a model: the cells of the shown rows of one TRowOrder, turned into texts
// only when the list asks for them, so that no row is held a second time.
class TRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TRowModel(QObject* parent = nullptr);

    // Shows the shown rows of order, which must stay unchanged until the next call; null
    // shows none.
    void ShowRows(const TRowOrder* order);
    // The row at row of the list, while its order is shown.
    TFeedRow Row(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The place in the order's document order of the row at row of the list; -1 when none.
    int OrderRow(int row) const;

    const TRowOrder* FOrder = nullptr;
    // How many rows the list was told of: the order may change before it is shown again.
    int FCount = 0;
};

class TListView : public QTreeView {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

    // Shows the shown rows of order, read where they lie until the next call; null shows none.
    void ShowRows(const TRowOrder* order);
    // The rows shown, and one of them as shown.
    int RowCount() const;
    TFeedRow Row(int row) const;
    // A cell's text, its tooltip and a column's caption, as the list shows them.
    QString CellText(int row, int column) const;
    QString CellToolTip(int row, int column) const;
    QString Caption(int column) const;
    // The rectangle of row across every column, in the viewport's coordinates.
    QRect RowRect(int row) const;
    // The selected row, -1 when none.
    int SelectedRow() const;
    // The row holding the keyboard focus, -1 when none.
    int FocusedRow() const;
    // Selects the last row without giving any row the focus.
    void SelectLastRowOnly();
    // How wide column must be for its caption and the cells of the rows in view.
    int ContentWidth(int column) const;

signals:
    // A left double-click anywhere in the rows' area, after the list handled its clicks.
    void DblClick();
    // A double-click on the header's divider after column; the list itself resizes nothing.
    void DividerDblClick(int column);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TRowModel* FModel;
};

} // namespace pelmora
