// The one fetch sequence and its messages, shared by the window and pelmora-feed: download the
// address into the work file, then load, list and delete it.
#pragma once

#include "feed/DocumentSource.h"
#include "feed/FeedListing.h"
#include "feed/PageFeeds.h"
#include "feed/Transfer.h"
#include "feed/WorkFile.h"
#include "platform/Exceptions.h"
#include "xml/LumXMLParser.h"

#include <functional>
#include <string>
#include <vector>

namespace pelmora {

// Raised when the fetch was cancelled; its message is the status text "Zrušeno".
class EFetchCancelled : public Exception {
public:
    EFetchCancelled();
};

// Raised when the transfer failed: the message is the user's ("Chyba připojení!!" and the like),
// the status text says why (FailureStatusText).
class EFetchFailed : public Exception {
public:
    EFetchFailed(const std::string& message, TTransferFailure failure, long httpStatus);

    TTransferFailure Failure() const { return FFailure; }
    long HttpStatus() const { return FHttpStatus; }
    const std::string& StatusText() const { return FStatusText; }

private:
    TTransferFailure FFailure;
    long FHttpStatus;
    std::string FStatusText;
};

// Called between the steps of a transfer with its progress; false cancels the transfer. The
// window runs its event loop here.
using TFetchPump = std::function<bool(const TTransferProgress&)>;

// How long one step of the transfer waits for network activity before the pump runs again.
inline constexpr int kFetchStepMs = 50;

// Downloads url into the work file, calling pump between steps. Raises EFetchFailed with
// "Chyba připojení!!" when the download fails, CannotWriteFolderMessage(the work folder) when
// the file cannot be written there and kDiskFullMessage on a full disk; Exception with
// "Soubor chybně uložen!" when no file exists afterwards, and EFetchCancelled when the pump
// cancelled. The partial
// file is removed on every path but success. A UTF-16 document is then turned into UTF-8 in
// place (PrepareDocumentFile); a UTF-32 one raises Exception(kUtf32Message) and stays, as the
// work file of a failed load does. Returns where the document came from.
TDocumentSource FetchWorkFile(const std::string& url, const TWorkFile& workFile,
                              const TFetchPump& pump, const TTransferLimits& limits,
                              int stepMs = kFetchStepMs);
// The same with DefaultTransferLimits().
TDocumentSource FetchWorkFile(const std::string& url, const TWorkFile& workFile,
                              const TFetchPump& pump);

// Hears of the feeds a fetched web page names before the first of them is fetched.
using TPageFeedsSink = std::function<void(const std::vector<TPageFeed>&)>;

// What FetchFeedWorkFile put into the work file: where it came from, and the feeds of the web
// page that led there (none when url gave the document itself).
struct TFetchedDocument {
    TDocumentSource Source;
    std::vector<TPageFeed> PageFeeds;
};

// FetchWorkFile, with one step of discovery: when the document is an HTML page whose head
// names feeds (PageFeeds, against its final address), onFeeds hears of them and the first is
// fetched into the work file in the page's place. What that one gives is kept, a page again
// included: discovery never goes on from a page it found.
TFetchedDocument FetchFeedWorkFile(const std::string& url, const TWorkFile& workFile,
                                   const TFetchPump& pump, const TTransferLimits& limits,
                                   int stepMs = kFetchStepMs,
                                   const TPageFeedsSink& onFeeds = {});

// The feeds the HTML page in fileName names, fetched as source says; none when it is no page.
std::vector<TPageFeed> ReadPageFeeds(const std::string& fileName,
                                     const TDocumentSource& source);

// Loads the work file into parser, hands sink its rows (ListFeed), then deletes the work file;
// what the document is. An exception on the way leaves the file on disk.
TDocumentKind ListWorkFile(TLumXMLParser& parser, const TWorkFile& workFile, TRowCells cells,
                           const TRowSink& sink);
// The same with the raw rows collected.
std::vector<TFeedRow> ListWorkFile(TLumXMLParser& parser, const TWorkFile& workFile);

// ListWorkFile with each row as a reader sees it (ReaderRow): decoded in the charset the
// source and the file's declaration name (ReadDocumentCharset, read before the file goes), its
// link resolved against the source's base (DocumentBase).
TDocumentKind ListWorkFileAsRead(TLumXMLParser& parser, const TWorkFile& workFile,
                                 const TDocumentSource& source, const TRowSink& sink);

} // namespace pelmora
