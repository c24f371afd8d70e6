// The window's report-style list: a tree of flat rows that reports double-clicks anywhere.
#pragma once

#include <QTreeWidget>

namespace pelmora {

// The row whose link a double-click opens: none (-1) in an empty list, row 0 when no row is
// selected, else the focused row, else (selected but unfocused) the selected row.
int ChooseLinkRow(int rowCount, int selectedRow, int focusedRow);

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

signals:
    // A left double-click anywhere in the rows' area, after the list handled its clicks.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace pelmora
