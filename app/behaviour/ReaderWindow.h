// What the feed reader's behaviour asks of its window: each toolkit's main window implements
// it and only shows what it is told. Texts are UTF-8; rows count from 0, -1 is none.
#pragma once

#include "app/behaviour/ClockLine.h"
#include "app/behaviour/RowOrder.h"
#include "app/behaviour/WindowLayout.h"
#include "feed/FeedListing.h"

#include <functional>
#include <string>
#include <vector>

namespace pelmora {

class IReaderWindow {
public:
    virtual ~IReaderWindow() = default;

    // The address box: its text, and its drop-down list filled with selected's entry shown.
    virtual std::string AddressText() const = 0;
    virtual void SetAddressText(const std::string& text) = 0;
    virtual void SetAddresses(const std::vector<std::string>& addresses, int selected) = 0;
    // The titles of the drop-down list's entries, in its order (empty: none), where the toolkit
    // can show them beside the addresses; a window that cannot ignores them.
    virtual void SetAddressTitles(const std::vector<std::string>& /*titles*/) {}
    // Gives the address box the keyboard focus, its whole text selected.
    virtual void FocusAddressBox() = 0;

    // The list: its rows' cells (the row's kinds are not the window's business), and its
    // selection and focus as the user left them.
    virtual void ClearRows() = 0;
    virtual void AppendRow(const TFeedRow& cells, const TRowToolTips& tips) = 0;
    // Shows the shown rows of order, in its order. A window that reads them where they lie
    // keeps order until the next ClearRows or ShowRows; one that holds its own cells is given
    // each row with its tips in turn.
    virtual void ShowRows(const TRowOrder& order)
    {
        ClearRows();
        for (const int row : order.Shown()) {
            const TFeedRow cells = order.Row(row);
            AppendRow(cells, ShownToolTips(cells));
        }
    }
    virtual int RowCount() const = 0;
    virtual int SelectedRow() const = 0;
    virtual int FocusedRow() const = 0;
    virtual std::string RowLink(int row) const = 0;
    // A row as shown: its cells and its enclosures.
    virtual TFeedRow ShownRow(int row) const = 0;
    // Selects the last row without giving any row the focus.
    virtual void SelectLastRowOnly() = 0;
    // The columns' widths, in the window's pixels.
    virtual void SetColumnWidths(const TColumnWidths& widths) = 0;
    // The header's sort indicator on column, pointing as direction; -1 or None shows none.
    virtual void SetSortIndicator(int column, TSortDirection direction) = 0;
    // Opens the find line under the list with the focus in it, or closes it, emptied.
    virtual void ShowFindLine(bool shown) = 0;

    // The status bar's one text; empty clears it.
    virtual void SetStatus(const std::string& text) = 0;
    // The date and clock labels, each sized to its text.
    virtual void SetClockLines(const TClockLines& lines) = 0;
    // The application-wide busy cursor, on or off; never nested.
    virtual void SetBusy(bool busy) = 0;
    // While blocked, the user's input to the window goes as InputDuringFetch says, Esc calling
    // the reader's CancelFetch; unblocking first drops the input still queued. Never nested.
    virtual void BlockInput(bool blocked) = 0;
    // The error box: text as shown, the application's title, an error icon and one OK.
    virtual void ShowError(const std::string& text) = 0;
    // Hands a link the link rule allows to the desktop; its result is not examined.
    virtual void OpenLink(const std::string& link) = 0;
    // Puts text on the system's clipboard.
    virtual void CopyToClipboard(const std::string& text) = 0;
    // Handles the events waiting (painting, timers, input as blocked), then returns.
    virtual void PumpEvents() = 0;
    // Runs task once the event loop is back, unless the window is gone by then.
    virtual void Post(std::function<void()> task) = 0;
    // Closes the window as the user's close would.
    virtual void Close() = 0;
};

} // namespace pelmora
