// The main window in Win32 and the common controls: the form's controls at 96 dpi scaled for
// the monitor's, over the behaviour every window shares.
#pragma once

#include "app/behaviour/FeedReader.h"
#include "app/behaviour/ReaderWindow.h"
#include "app/win32/Accessibility.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TForm1 final : public pelmora::IReaderWindow {
public:
    using TClock = pelmora::TFeedReader::TClock;

    // Creates the window, hidden, with its controls and the creation handler run.
    TForm1();
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void Show(int command = SW_SHOW);
    HWND Handle() const { return FHandle; }
    bool Destroyed() const { return FHandle == nullptr; }
    // Every message the window's thread takes from its queue goes through here first: true when
    // it was handled (dropped while a fetch runs, Enter in the address box or on the list,
    // Ctrl+L and F6, the focus keys).
    bool PreTranslate(MSG& message);

    void SetClock(TClock clock);
    bool FetchRunning() const { return FReader.FetchRunning(); }
    void OpenAtStart(const std::string& address);

    // The controls' handles, as the form names them.
    HWND ListView1 = nullptr;
    HWND Label1 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ComboBox1 = nullptr;
    HWND Bevel1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    HWND Button1 = nullptr;
    // The find line under the list, which Ctrl+F opens: its label, field and close button.
    HWND FindLabel1 = nullptr;
    HWND FindEdit1 = nullptr;
    HWND FindClose1 = nullptr;

    // IReaderWindow
    std::string AddressText() const override;
    void SetAddressText(const std::string& text) override;
    void SetAddresses(const std::vector<std::string>& addresses, int selected) override;
    void FocusAddressBox() override;
    void ClearRows() override;
    void AppendRow(const pelmora::TFeedRow& cells, const pelmora::TRowToolTips& tips) override;
    void ShowRows(const pelmora::TRowOrder& order) override;
    int RowCount() const override;
    int SelectedRow() const override;
    int FocusedRow() const override;
    std::string RowLink(int row) const override;
    pelmora::TFeedRow ShownRow(int row) const override;
    void SelectLastRowOnly() override;
    void SetColumnWidths(const pelmora::TColumnWidths& widths) override;
    void SetSortIndicator(int column, pelmora::TSortDirection direction) override;
    void ShowFindLine(bool shown) override;
    void SetStatus(const std::string& text) override;
    void SetClockLines(const pelmora::TClockLines& lines) override;
    void SetBusy(bool busy) override;
    void BlockInput(bool blocked) override;
    void ShowError(const std::string& text) override;
    void OpenLink(const std::string& link) override;
    void CopyToClipboard(const std::string& text) override;
    void PumpEvents() override;
    void Post(std::function<void()> task) override;
    void Close() override;

    // A cell's text as the list holds it.
    std::string CellText(int row, int column) const;
    std::string StatusText() const;
    // The tooltip of the cell under a point of the list's client area; empty off the cells.
    std::string CellToolTipAt(POINT point) const;
    // The tooltip control the cells' tips show in, and the last text it was given (a text too
    // long for it cut short with an ellipsis).
    HWND ToolTip() const { return FToolTip; }
    std::string ShownToolTip() const;
    // The column whose header shows the sort indicator, and which way; -1 and None for none.
    std::pair<int, pelmora::TSortDirection> SortIndicator() const;
    // The face of the font the controls are drawn in.
    std::string FontFace() const;
    // Whether the controls' annotated names and descriptions took.
    bool Annotated() const { return FAccessible.Annotated(); }
    // The row menu's entries as last popped up, and the row they were for.
    const std::vector<pelmora::TRowMenuEntry>& RowMenuEntries() const { return FMenuEntries; }
    int RowMenuRow() const { return FMenuRow; }

private:
    void FormCreate();
    void ListView1DblClick();
    void Time_procedure();
    void Timer1Timer();
    void Button1Click();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The controls' notifications: the list's double-click, its header's resizes and divider
    // double-clicks, the tooltip's request for a cell's text.
    LRESULT Notify(NMHDR& header);
    void CreateControls();
    void CreateToolTip();
    // Gives the controls their accessible names and descriptions.
    void NameControls();
    // Tells the virtual list how many rows there are now, and redraws it.
    void FlushRows();
    // Puts the window inside the work area of the monitor it opens on.
    void KeepInsideWorkArea();
    void ApplyFont();
    // Places the controls for the client area's size at the window's dpi.
    void Layout();
    // Sized to its text, at most maxWidth (at 96 dpi) wide when that is above 0.
    void SizeLabel(HWND label, int left, int top, int maxWidth = 0);
    int Scaled(int pixels) const;
    bool IsOwnWindow(HWND window) const;
    // Handles one message taken from the queue.
    void Dispatch(MSG& message);

    // The list's WM_CONTEXTMENU: at a point of the screen (the row under it), or from the
    // keys (-1, -1: the row Enter opens, the menu at its bottom left).
    void ShowRowMenu(LPARAM where);

    // The cell the mouse was last over, as row and column; -1 off the cells.
    std::pair<int, int> CellAt(POINT point) const;
    // The place in the document's order of the row at row of the list; -1 when none.
    int ListedRow(int row) const;

    HWND FHandle = nullptr;
    HWND FToolTip = nullptr;
    HFONT FFont = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND FFocus = nullptr;
    // The order whose shown rows the virtual list shows, read where they lie (null: none),
    // and how many the list was told of: the order may change before it is shown again.
    const pelmora::TRowOrder* FOrder = nullptr;
    int FRowCount = 0;
    // The rows given one at a time rather than as the behaviour's order.
    pelmora::TRowOrder FAppendedRows;
    // Rows were shown or cleared since the list was last told.
    bool FRowsChanged = false;
    std::vector<pelmora::TRowMenuEntry> FMenuEntries;
    int FMenuRow = -1;
    std::pair<int, int> FTipCell{-1, -1};
    std::wstring FTipText;
    UINT FDpi = 96;
    bool FBusy = false;
    bool FFindShown = false;
    // Set while the window itself empties the find field, whose change then reports nothing.
    bool FFindClearing = false;
    bool FInputBlocked = false;
    std::deque<std::function<void()>> FTasks;
    // The controls' names and descriptions for screen readers.
    pelmora::TAccessibleNames FAccessible;
    pelmora::TFeedReader FReader;
};

// The one main window, while it exists.
extern TForm1* Form1;
