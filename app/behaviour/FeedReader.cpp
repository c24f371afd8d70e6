#include "app/behaviour/FeedReader.h"

#include "app/behaviour/ErrorText.h"
#include "app/behaviour/FetchStatus.h"
#include "app/behaviour/LinkRule.h"
#include "feed/AddressCredentials.h"
#include "feed/DocumentCharset.h"
#include "feed/Download.h"
#include "feed/FeedFetch.h"
#include "feed/FeedLinks.h"
#include "feed/FeedText.h"
#include "feed/StartLink.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace pelmora {

const std::vector<std::string> kDefaultAddresses = {
    "http://www.novinky.cz/index2.php?option=com_rss",
    "http://www.idnes.cz/XML/macro/rss20.xml",
};

const TFeedRow kAuthorRow = {"Autor:", "Tým Pelmora", "mailto:pelmora@example.org",
                             "2006.1.12"};

namespace {

std::chrono::system_clock::time_point SystemNow()
{
    return std::chrono::system_clock::now();
}

// A flag that is set while the guard lives.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

// One of the window's on-off states (the busy cursor, the input block), on for as long as the
// guard lives.
class TWindowState {
public:
    using TSetter = void (IReaderWindow::*)(bool);

    TWindowState(IReaderWindow& window, TSetter set) : FWindow(window), FSet(set)
    {
        (FWindow.*FSet)(true);
    }
    ~TWindowState() { (FWindow.*FSet)(false); }
    TWindowState(const TWindowState&) = delete;
    TWindowState& operator=(const TWindowState&) = delete;

private:
    IReaderWindow& FWindow;
    TSetter FSet;
};

} // namespace

std::optional<std::string> StartAddress(const std::vector<std::string>& arguments,
                                        const std::string& workingFolder)
{
    const std::optional<std::string> link = StartLink(arguments);
    if (!link)
        return std::nullopt;
    return AddressFromLink(*link, workingFolder);
}

std::string WorkingFolder()
{
    std::error_code unknown; // only when the folder is gone; a relative path then fails
    return std::filesystem::current_path(unknown).string();
}

std::string HomeFolder()
{
#ifdef _WIN32
    const wchar_t* const home = ::_wgetenv(L"USERPROFILE");
    if (!home)
        return {};
    const std::u8string utf8 = std::filesystem::path(home).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    const char* const home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
#endif
}

TFeedReader::TFeedReader(IReaderWindow& window, std::string workFolder)
    : FWindow(window), FWorkFolder(std::move(workFolder)),
      FParser(std::make_unique<TLumXMLParser>(nullptr)), FClock(SystemNow), FColumns(window)
{
    FParser->SetCrLfInAsString(true);
}

TFeedReader::~TFeedReader() = default;

void TFeedReader::Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        FWindow.ShowError(ErrorDisplayText(HidePasswords(error.what())));
    }
}

void TFeedReader::Start(int dpi)
{
    Guarded([this, dpi] {
        FWindow.SetAddresses(kDefaultAddresses, 0);
        FRows.Append(kAuthorRow);
        FRows.Update();
        ShowRows();
        FColumns.Start(dpi);
        FWindow.FocusAddressBox();
    });
}

void TFeedReader::FocusAddress()
{
    Guarded([this] { FWindow.FocusAddressBox(); });
}

void TFeedReader::FetchAndList()
{
    // Reached again from the running fetch's event loop: that fetch goes on alone.
    if (FHandlerRunning)
        return;
    {
        const TFlagGuard running(FHandlerRunning);
        FCancelAsked = false;
        FEnclosureStatusShown = false;
        Guarded([this] {
            const std::string typed = FWindow.AddressText();
            const std::string url = AddressFromTyped(typed, HomeFolder());
            if (url != typed)
                FWindow.SetAddressText(url);
            const TWorkFile workFile = TWorkFile::Claim(FWorkFolder);
            TDocumentKind kind = TDocumentKind::Feed;
            bool pageFeeds = false;
            {
                // Released in reverse: the input queued meanwhile is dropped while the
                // cursor is still busy, and an error is shown with the default cursor.
                const TWindowState busy(FWindow, &IReaderWindow::SetBusy);
                const TWindowState noInput(FWindow, &IReaderWindow::BlockInput);
                TFetchedDocument fetched;
                if (!Fetch(url, workFile, fetched))
                    return;
                kind = ListWorkFileRows(workFile, fetched);
                pageFeeds = !fetched.PageFeeds.empty();
            }
            FWindow.SelectLastRowOnly();
            // The status bar is free only after a feed with entries that no page named.
            if (kind == TDocumentKind::Feed && !pageFeeds)
                ShowSelectedEnclosures();
        });
    }
    if (std::exchange(FCloseAsked, false))
        FWindow.Post([this] { FWindow.Close(); });
}

bool TFeedReader::Fetch(const std::string& url, const TWorkFile& workFile,
                        TFetchedDocument& fetched)
{
    const auto pump = [this](const TTransferProgress& progress) {
        FWindow.SetStatus(FetchProgressText(progress.Received, progress.Total));
        FWindow.PumpEvents();
        return !FCancelAsked;
    };
    try {
        fetched = FetchFeedWorkFile(url, workFile, pump, DefaultTransferLimits(),
                                    kWindowFetchStepMs,
                                    [this](const std::vector<TPageFeed>& feeds) {
                                        ShowPageFeeds(feeds);
                                    });
    } catch (const EFetchCancelled& cancelled) {
        FWindow.SetStatus(cancelled.what());
        return false;
    } catch (const EFetchFailed& failed) {
        // Stays after the error box, until the next fetch reports its progress.
        FWindow.SetStatus(failed.StatusText());
        throw;
    } catch (...) {
        FWindow.SetStatus({});
        throw;
    }
    FWindow.SetStatus({});
    return true;
}

void TFeedReader::ShowPageFeeds(const std::vector<TPageFeed>& feeds)
{
    std::vector<std::string> addresses;
    std::vector<std::string> titles;
    for (const TPageFeed& feed : feeds) {
        addresses.push_back(feed.Address);
        titles.push_back(feed.Title);
    }
    for (const std::string& address : kDefaultAddresses) {
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            addresses.push_back(address);
            titles.emplace_back();
        }
    }
    FWindow.SetAddresses(addresses, 0);
    FWindow.SetAddressTitles(titles);
}

TDocumentKind TFeedReader::ListWorkFileRows(const TWorkFile& workFile,
                                           const TFetchedDocument& fetched)
{
    const TDocumentSource& source = fetched.Source;
    FWindow.ClearRows();
    // A new feed is shown whole: the find line closes; the sort stays.
    FRows.Clear();
    if (std::exchange(FFindOpen, false))
        FWindow.ShowFindLine(false);
    // Each row is kept as it is read, the engine's bytes never held twice.
    const TDocumentKind kind =
        ListWorkFileAsRead(*FParser, workFile, source, [&](TFeedRow& shown) {
            FRows.Append(shown);
        });
    FRows.PinFirst(kind == TDocumentKind::Feed || kind == TDocumentKind::EmptyFeed);
    FRows.Update();
    ShowRows();
    // An empty feed, an empty body or a page that is no feed is no error: the status says so.
    std::string status =
        fetched.PageFeeds.empty() ? std::string() : PageFeedsText(fetched.PageFeeds.size());
    if (const std::string_view said = DocumentStatusText(kind); !said.empty())
        status += (status.empty() ? "" : " ") + std::string(said);
    if (!status.empty())
        FWindow.SetStatus(status);
    return kind;
}

void TFeedReader::OpenChosenLink()
{
    FEnclosureStatusShown = false;
    Guarded([this] {
        const int row =
            ChooseLinkRow(FWindow.RowCount(), FWindow.SelectedRow(), FWindow.FocusedRow());
        if (row < 0)
            return;
        const std::string link = FWindow.RowLink(row);
        const TLinkVerdict verdict = JudgeLink(link);
        if (verdict.Refusal != TLinkRefusal::None) {
            FWindow.SetStatus(RefusalText(verdict));
            return;
        }
        // The link goes to the desktop whole; its password is never shown.
        FWindow.SetStatus(ShownLink(HidePasswords(link)));
        FWindow.OpenLink(link);
    });
}

int TFeedReader::KeyMenuRow() const
{
    return ChooseLinkRow(FWindow.RowCount(), FWindow.SelectedRow(), FWindow.FocusedRow());
}

std::vector<TRowMenuEntry> TFeedReader::RowMenu(int row)
{
    std::vector<TRowMenuEntry> entries;
    Guarded([&] {
        if (row >= 0 && row < FWindow.RowCount())
            entries = RowMenuEntries(FWindow.ShownRow(row));
    });
    return entries;
}

void TFeedReader::RunRowMenuEntry(int row, const TRowMenuEntry& entry)
{
    Guarded([&] {
        if (entry.Action == TRowAction::OpenLink || entry.Action == TRowAction::OpenEnclosure)
            FEnclosureStatusShown = false;
        pelmora::RunRowMenuEntry(FWindow, row, entry);
    });
}

void TFeedReader::RowSelectionChanged()
{
    if (FHandlerRunning)
        return;
    Guarded([this] { ShowSelectedEnclosures(); });
}

void TFeedReader::ShowSelectedEnclosures()
{
    const int row = FWindow.SelectedRow();
    const std::string text = row >= 0 && row < FWindow.RowCount()
                                 ? EnclosureStatusText(FWindow.ShownRow(row).Enclosures)
                                 : std::string();
    if (!text.empty() || FEnclosureStatusShown)
        FWindow.SetStatus(text);
    FEnclosureStatusShown = !text.empty();
}

void TFeedReader::ShowRows()
{
    FWindow.ShowRows(FRows);
    FWindow.SetSortIndicator(FRows.SortColumn(), FRows.Direction());
}

void TFeedReader::ShowFound()
{
    FWindow.SetStatus(FRows.Finding() ? FoundText(FRows.Shown().size(), FRows.RowCount())
                                      : std::string());
}

void TFeedReader::ColumnClicked(int column)
{
    Guarded([this, column] {
        FRows.ClickColumn(column);
        ShowRows();
    });
}

void TFeedReader::DocumentOrder()
{
    Guarded([this] {
        FRows.DocumentOrder();
        ShowRows();
    });
}

void TFeedReader::OpenFind()
{
    Guarded([this] {
        FFindOpen = true;
        FRows.PrepareFind();
        FWindow.ShowFindLine(true);
    });
}

void TFeedReader::FindChanged(const std::string& words)
{
    Guarded([this, &words] {
        const bool wasFinding = FRows.Finding();
        FRows.Find(words);
        if (!wasFinding && !FRows.Finding())
            return;
        ShowRows();
        ShowFound();
    });
}

void TFeedReader::CloseFind()
{
    Guarded([this] {
        const bool wasFinding = FRows.Finding();
        FRows.Find({});
        FFindOpen = false;
        FWindow.ShowFindLine(false);
        if (wasFinding) {
            ShowRows();
            ShowFound();
        }
    });
}

void TFeedReader::ShowTime()
{
    Guarded([this] { FWindow.SetClockLines(ClockLines(FClock())); });
}

void TFeedReader::CancelFetch()
{
    FCancelAsked = true;
}

bool TFeedReader::AskClose()
{
    if (!FHandlerRunning)
        return true;
    FCloseAsked = true;
    CancelFetch();
    return false;
}

void TFeedReader::OpenAtStart(const std::string& address)
{
    FWindow.SetAddressText(address);
    FWindow.Post([this] { FetchAndList(); });
}

void TFeedReader::SetClock(TClock clock)
{
    FClock = clock ? std::move(clock) : TClock(SystemNow);
}

} // namespace pelmora

bool DownloadFile(const std::string& URL, const std::string& FileName)
{
    try {
        return pelmora::DownloadToFile(URL, FileName);
    } catch (...) {
        return false;
    }
}
