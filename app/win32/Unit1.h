// The main window in Win32 and the common controls: the form's controls (the list in ListView,
// their places in FormLayout), over the behaviour every window shares.
#pragma once

#include "app/behaviour/FeedReader.h"
#include "app/behaviour/FormDescription.h"
#include "app/behaviour/ReaderWindow.h"
#include "app/win32/Accessibility.h"
#include "app/win32/FormLayout.h"
#include "app/win32/ListView.h"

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
    // Ctrl+L and F6, the focus keys, or an exception that left the handling, shown).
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
    std::string CellText(int row, int column) const { return FList.CellText(row, column); }
    std::string StatusText() const;
    // The tooltip of the cell under a point of the list's client area; empty off the cells.
    std::string CellToolTipAt(POINT point) const { return FList.CellToolTipAt(point); }
    // The tooltip control the cells' tips show in, and the last text it was given (a text too
    // long for it cut short with an ellipsis).
    HWND ToolTip() const { return FList.ToolTip(); }
    std::string ShownToolTip() const { return FList.ShownToolTip(); }
    // The column whose header shows the sort indicator, and which way; -1 and None for none.
    std::pair<int, pelmora::TSortDirection> SortIndicator() const
    {
        return FList.SortIndicator();
    }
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
    // The handler's result; when an exception leaves it, the exception shown and failed.
    template <typename TResult, typename THandler>
    TResult LastResort(TResult failed, const THandler& handler);
    // PreTranslate's work: the input block and the window's own keys.
    bool TranslateInput(MSG& message);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // The list's events, handed to the behaviour.
    pelmora::TListView::TEvents ListEvents();
    // Gives the controls their accessible names and descriptions.
    void NameControls();
    // Draws the controls in the form's font at the window's dpi.
    void ApplyFont();
    // Places the controls for the client area's size at the window's dpi.
    void Layout();
    int Scaled(int pixels) const;
    // The window and its controls, as the layout places them.
    pelmora::TFormControls Controls() const;
    bool IsOwnWindow(HWND window) const;

    // The list's WM_CONTEXTMENU: at a point of the screen (the row under it), or from the
    // keys (-1, -1: the row Enter opens, the menu at its bottom left).
    void ShowRowMenu(LPARAM where);

    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND FFocus = nullptr;
    // ListView1's rows, columns and cell tooltips.
    pelmora::TListView FList;
    std::vector<pelmora::TRowMenuEntry> FMenuEntries;
    int FMenuRow = -1;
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
