// The feed reader's behaviour, written once for every toolkit: the window's start state, OK's
// fetch and listing with their messages, cancel and close while a fetch runs, the double-click's
// link, the clock lines and the error display's text. The window is an IReaderWindow.
#pragma once

#include "app/behaviour/ReaderWindow.h"
#include "app/behaviour/RowMenu.h"
#include "app/behaviour/WindowLayout.h"
#include "feed/DocumentSource.h"
#include "feed/FeedFetch.h"
#include "feed/WorkFile.h"
#include "xml/LumXMLParser.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// The two feed addresses the address box starts with, in the drop-down's order.
extern const std::vector<std::string> kDefaultAddresses;
// The list's first row after start-up: the author and a mail link to them.
extern const TFeedRow kAuthorRow;

// How long one step of the window's fetch waits for the network before the window handles its
// events again: short enough for a smooth repaint while the window is resized.
inline constexpr int kWindowFetchStepMs = 20;

// The address the program's arguments ask for at start: the first one that is no option, read
// as a feed link (relative paths from workingFolder); nothing when there is none.
std::optional<std::string> StartAddress(const std::vector<std::string>& arguments,
                                        const std::string& workingFolder);
// The process's working folder; empty when it is gone.
std::string WorkingFolder();
// The user's home folder, where a typed "~/" points; empty when none is known.
std::string HomeFolder();

class TFeedReader {
public:
    // Where ShowTime reads the current instant; tests set their own.
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    // The work file goes to workFolder (else the user's cache folder) as TWorkFile says.
    explicit TFeedReader(IReaderWindow& window,
                         std::string workFolder = BesideProgram(ExecutableFolder()));
    ~TFeedReader();
    TFeedReader(const TFeedReader&) = delete;
    TFeedReader& operator=(const TFeedReader&) = delete;

    // The window's creation: the default addresses, the first one shown, and the author's row;
    // the form's column widths for a window at dpi, and the focus in the address box.
    void Start(int dpi = 96);
    // OK: fetches the address in the box (read as AddressFromTyped reads it, and put back
    // into the box so read), lists it and selects the last row; reached again while it runs,
    // it starts nothing.
    void FetchAndList();
    // Ctrl+L or F6: the focus to the address box, its text selected.
    void FocusAddress();
    // The list's double-click: shows the chosen row's link and opens it when the rule allows,
    // else shows why it does not.
    void OpenChosenLink();
    // The row a context menu opened by a key (Menu, Shift+F10) is for: the one Enter opens.
    int KeyMenuRow() const;
    // The context menu's entries for row of the list; none for no row.
    std::vector<TRowMenuEntry> RowMenu(int row);
    // The user chose entry of row's context menu.
    void RunRowMenuEntry(int row, const TRowMenuEntry& entry);
    // The list's selection moved: the selected row's enclosures in the status bar, or the
    // enclosures' text shown before cleared. Not while OK's handler runs.
    void RowSelectionChanged();
    // A click on column's header: sorted by it, again reversed, a third time as the document.
    void ColumnClicked(int column);
    // Ctrl+0: the document's order again.
    void DocumentOrder();
    // Ctrl+F: the find line opens (or takes the focus again).
    void OpenFind();
    // The find line's text changed: only the rows holding its words are shown.
    void FindChanged(const std::string& words);
    // Esc in the find line, or its close: every row shown again.
    void CloseFind();
    // The timer's tick: both clock lines from one reading of the clock.
    void ShowTime();
    // Esc while a fetch runs: it ends as cancelled.
    void CancelFetch();
    // The user asks to close: true when the window may close now; while a fetch runs it is
    // cancelled instead and the window closes once OK's handler has unwound.
    bool AskClose();
    // Puts address into the box and presses OK once the event loop runs.
    void OpenAtStart(const std::string& address);

    // An empty clock restores the computer's.
    void SetClock(TClock clock);
    bool FetchRunning() const { return FHandlerRunning; }

    // The window's parser component: it holds the last feed loaded.
    TLumXMLParser& Parser() { return *FParser; }
    // The list's column widths, which the window tells of its resizes.
    TColumnLayout& Columns() { return FColumns; }

private:
    // Runs a handler's body; an exception leaving it goes to the error box, and the program
    // goes on.
    void Guarded(const std::function<void()>& body);
    // Downloads url into the work file, the progress in the status bar and the window's events
    // handled between steps; false when the user cancelled.
    // A web page's feeds go to the address box's drop-down list and the first is fetched.
    bool Fetch(const std::string& url, const TWorkFile& workFile, TFetchedDocument& fetched);
    // The found feeds' addresses above the default ones, the first of them shown.
    void ShowPageFeeds(const std::vector<TPageFeed>& feeds);
    // The rows as a reader sees them: decoded in the document's charset, links absolute; the
    // status says what the document was and how many feeds its page named; gives the former.
    TDocumentKind ListWorkFileRows(const TWorkFile& workFile, const TFetchedDocument& fetched);
    // The selected row's enclosures in the status bar, or the ones shown before cleared.
    void ShowSelectedEnclosures();
    // Puts the rows into the list in their shown order, with the header's indicator.
    void ShowRows();
    // The find's count in the status bar while it keeps some rows out; else nothing.
    void ShowFound();

    IReaderWindow& FWindow;
    std::string FWorkFolder;
    std::unique_ptr<TLumXMLParser> FParser;
    TClock FClock;
    TColumnLayout FColumns;
    // The listing's rows, which the list shows in their sorted and found order.
    TRowOrder FRows;
    // The find line is open.
    bool FFindOpen = false;
    // OK's handler is running (its fetch may be running the event loop).
    bool FHandlerRunning = false;
    bool FCancelAsked = false;
    bool FCloseAsked = false;
    // The status bar shows the selected row's enclosures, put there by RowSelectionChanged.
    bool FEnclosureStatusShown = false;
};

} // namespace pelmora

// Fetches URL into FileName; true when the download completed, false otherwise. Never raises.
bool DownloadFile(const std::string& URL, const std::string& FileName);
