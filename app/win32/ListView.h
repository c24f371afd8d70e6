// The window's report-style list in Win32: a virtual list over the behaviour's rows, read where
// they lie (the list asks for the cells it draws), its columns and sort indicator, the tooltip
// its cells show in, and its notifications turned into the events the window hands on.
#pragma once

#include "app/behaviour/RowOrder.h"
#include "app/behaviour/WindowLayout.h"
#include "feed/FeedListing.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora {

class TListView {
public:
    // What the list reports to the window; an empty one is not called.
    struct TEvents {
        // A double-click in the rows' area, after the list handled its clicks.
        std::function<void()> DblClick;
        // A row was selected or unselected.
        std::function<void()> SelectionChanged;
        // A click on a column's header.
        std::function<void(int column)> ColumnClick;
        // A column has a new width, the user's or the window's.
        std::function<void(int column, int width)> ColumnResized;
        // A double-click on the divider after a column; contentWidth is what its caption and
        // cells need.
        std::function<void(int column, int contentWidth)> DividerDblClick;
    };

    TListView() = default;
    TListView(const TListView&) = delete;
    TListView& operator=(const TListView&) = delete;

    // Makes the list as parent's child control id, with the form's columns at dpi, and the
    // tooltip of its cells.
    void Create(HWND parent, int id, UINT dpi, TEvents events);
    HWND Handle() const { return FHandle; }
    HWND ToolTip() const { return FToolTip; }
    // Draws the list and its tips in font.
    void SetFont(HFONT font);

    // A notification its parent received: true when it came from the list, its header or its
    // tooltip. The answer to each is 0.
    bool Notify(NMHDR& header);
    // A message taken from the queue: the mouse moving to another cell takes the tip down, so
    // that the next one asks for that cell's text.
    void TrackMouse(const MSG& message);

    void ClearRows();
    // The list learns of the rows appended at once, when FlushRows tells it.
    void AppendRow(const TFeedRow& cells, const TRowToolTips& tips);
    // Shows order's shown rows, read where they lie; order outlives their showing.
    void ShowRows(const TRowOrder& order);
    // Tells the list how many rows there are now, and redraws it, if they changed.
    void FlushRows();
    int RowCount() const { return FRowCount; }
    int SelectedRow() const;
    int FocusedRow() const;
    // A cell's text as the list holds it.
    std::string CellText(int row, int column) const;
    std::string RowLink(int row) const;
    // A row as shown: its cells as the list holds them, and its enclosures.
    TFeedRow ShownRow(int row) const;
    // Selects the last row without giving any row the focus.
    void SelectLastRowOnly();
    void SetColumnWidths(const TColumnWidths& widths);
    // The header's sort indicator on column, pointing as direction; -1 or None shows none.
    void SetSortIndicator(int column, TSortDirection direction);
    // The column whose header shows the sort indicator, and which way; -1 and None for none.
    std::pair<int, TSortDirection> SortIndicator() const;

    // The tooltip of the cell under a point of the list's client area; empty off the cells.
    std::string CellToolTipAt(POINT point) const;
    // The last text the tooltip was given (a text too long for it cut short with an ellipsis).
    std::string ShownToolTip() const;
    // The row under a point of the screen; -1 for none.
    int RowAtScreenPoint(POINT point) const;
    // Where row's menu opens from the keys, on the screen: the row's bottom left corner, or the
    // list's top left when row is none.
    POINT RowMenuPoint(int row) const;

private:
    void CreateToolTip(HWND parent, UINT dpi);
    // The cell under a point of the list's client area, as row and column; -1 off the cells.
    std::pair<int, int> CellAt(POINT point) const;
    // Copies a cell's text into the buffer the list asks with.
    void FillCell(LVITEMW& item) const;
    // The tooltip asks for the text of the cell under the mouse.
    void FillToolTip(NMHDR& header);
    void HeaderNotify(const NMHDR& header);

    HWND FHandle = nullptr;
    HWND FToolTip = nullptr;
    TEvents FEvents;
    // The place in the document's order of the row at row of the list; -1 when none.
    int ListedRow(int row) const;

    // The order whose shown rows the virtual list shows, read where they lie (null: none),
    // and how many the list was told of: the order may change before it is shown again.
    const TRowOrder* FOrder = nullptr;
    int FRowCount = 0;
    // The rows given one at a time rather than as the behaviour's order.
    TRowOrder FAppendedRows;
    // Rows were shown or cleared since the list was last told.
    bool FRowsChanged = false;
    // The cell the mouse was last over, as row and column; -1 off the cells.
    std::pair<int, int> FTipCell{-1, -1};
    std::wstring FTipText;
};

} // namespace pelmora
