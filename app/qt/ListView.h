// The window's report-style list: a tree of flat rows that reports double-clicks anywhere.
#pragma once

#include <QTreeWidget>

namespace pelmora {

class TListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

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
};

} // namespace pelmora
