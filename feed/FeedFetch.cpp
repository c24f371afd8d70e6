#include "feed/FeedFetch.h"

#include "feed/DocumentCharset.h"
#include "feed/FeedLinks.h"
#include "feed/FeedText.h"
#include "feed/Utf16Document.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace pelmora {

namespace {

// The user's message for a transfer that ended in failure.
[[noreturn]] void RaiseFailure(const TTransfer& transfer, const TWorkFile& workFile)
{
    const TTransferFailure failure = transfer.Failure();
    switch (failure) {
    case TTransferFailure::CannotWrite:
        throw EFetchFailed(CannotWriteFolderMessage(workFile.Folder()), failure, 0);
    case TTransferFailure::DiskFull:
        throw EFetchFailed(kDiskFullMessage, failure, 0);
    default:
        throw EFetchFailed("Chyba připojení!!", failure, transfer.HttpStatus());
    }
}

// How much of a page is read for its head: more than any head with its scripts needs.
constexpr size_t kPageHeadBytes = 1024 * 1024;

} // namespace

EFetchCancelled::EFetchCancelled() : Exception("Zrušeno") {}

EFetchFailed::EFetchFailed(const std::string& message, TTransferFailure failure,
                           long httpStatus)
    : Exception(message), FFailure(failure), FHttpStatus(httpStatus),
      FStatusText(FailureStatusText(failure, httpStatus))
{
}

TDocumentSource FetchWorkFile(const std::string& url, const TWorkFile& workFile,
                              const TFetchPump& pump, const TTransferLimits& limits, int stepMs)
{
    TTransfer transfer(url, workFile.Path(), limits);
    transfer.Start();
    while (transfer.Advance(stepMs) == TTransferState::Running) {
        if (pump && !pump(transfer.Progress()))
            transfer.Cancel();
    }
    if (transfer.State() == TTransferState::Cancelled)
        throw EFetchCancelled();
    if (transfer.State() != TTransferState::Done)
        RaiseFailure(transfer, workFile);
    std::error_code error;
    if (!std::filesystem::exists(workFile.Path(), error))
        throw Exception("Soubor chybně uložen!");
    // The engine reads bytes: a UTF-16 feed is loaded as UTF-8, a UTF-32 one refused.
    PrepareDocumentFile(workFile.Path());
    return {transfer.FinalUrl(), transfer.ContentType(), transfer.ContentLocation()};
}

TDocumentSource FetchWorkFile(const std::string& url, const TWorkFile& workFile,
                              const TFetchPump& pump)
{
    return FetchWorkFile(url, workFile, pump, DefaultTransferLimits());
}

std::vector<TPageFeed> ReadPageFeeds(const std::string& fileName,
                                     const TDocumentSource& source)
{
    const std::string head = ReadFileHead(fileName, kPageHeadBytes);
    if (!IsHtmlPage(source.ContentType, head))
        return {};
    return PageFeeds(head, source.Address, source.ContentType);
}

TFetchedDocument FetchFeedWorkFile(const std::string& url, const TWorkFile& workFile,
                                   const TFetchPump& pump, const TTransferLimits& limits,
                                   int stepMs, const TPageFeedsSink& onFeeds)
{
    TFetchedDocument fetched;
    fetched.Source = FetchWorkFile(url, workFile, pump, limits, stepMs);
    fetched.PageFeeds = ReadPageFeeds(workFile.Path(), fetched.Source);
    if (fetched.PageFeeds.empty())
        return fetched;
    if (onFeeds)
        onFeeds(fetched.PageFeeds);
    // The page is no longer wanted, also when the feed cannot be fetched.
    std::error_code ignored;
    std::filesystem::remove(workFile.Path(), ignored);
    fetched.Source = FetchWorkFile(fetched.PageFeeds.front().Address, workFile, pump, limits,
                                   stepMs);
    return fetched;
}

TDocumentKind ListWorkFile(TLumXMLParser& parser, const TWorkFile& workFile, TRowCells cells,
                           const TRowSink& sink)
{
    parser.LoadFromFile(workFile.Path());
    const TDocumentKind kind = ListFeed(*parser.Root(), cells, sink);
    std::error_code ignored; // whether the deletion succeeds is not checked
    std::filesystem::remove(workFile.Path(), ignored);
    return kind;
}

std::vector<TFeedRow> ListWorkFile(TLumXMLParser& parser, const TWorkFile& workFile)
{
    std::vector<TFeedRow> rows;
    ListWorkFile(parser, workFile, TRowCells::Raw,
                 [&rows](TFeedRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

TDocumentKind ListWorkFileAsRead(TLumXMLParser& parser, const TWorkFile& workFile,
                                 const TDocumentSource& source, const TRowSink& sink)
{
    const TFeedTextDecoder decoder(ReadDocumentCharset(workFile.Path(), source.ContentType));
    const std::string base = DocumentBase(source);
    return ListWorkFile(parser, workFile, TRowCells::Read, [&](TFeedRow& row) {
        TFeedRow shown = ReaderRow(row, decoder, base);
        sink(shown);
    });
}

} // namespace pelmora
