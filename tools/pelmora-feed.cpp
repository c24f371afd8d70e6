// pelmora-feed: lists a feed, from an address or a local file, as the window would list it,
// one row a line: title, description, link and date, tab-separated and escaped; the text a
// reader sees in UTF-8, or with --raw the engine's bytes; with --enclosures each enclosure's
// address, type and length after them.
#include "feed/AddressCredentials.h"
#include "feed/DocumentCharset.h"
#include "feed/FeedFetch.h"
#include "feed/FeedLinks.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"
#include "feed/LocalSource.h"
#include "feed/StartLink.h"
#include "platform/Exceptions.h"
#include "platform/ProgramStart.h"
#include "platform/Streams.h"
#include "tools/Interrupts.h"
#include "tools/ToolOutput.h"
#include "xml/LumXMLParser.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace pelmora;

constexpr std::string_view kUsage =
    "usage: pelmora-feed [--raw] [--enclosures] [--timeout SECONDS] [--] SOURCE\n"
    "       pelmora-feed --help | --version\n"
    "Lists the feed at SOURCE (an address with \"://\", or a local file) as the window does,\n"
    "one row a line: title, description, link and date, tab-separated. A web page that names\n"
    "feeds stands for the first of them; the others' addresses go to stderr.\n"
    "  --raw              the cells as the engine reads them, byte for byte, instead of the\n"
    "                     text a reader sees (references decoded, markup removed, UTF-8)\n"
    "  --enclosures       after the date, three more cells per enclosure of the row: its\n"
    "                     address, media type and length in bytes, each as the feed gives\n"
    "                     it (empty when it gives none); a row without one keeps four cells\n"
    "  --timeout SECONDS  ends a fetch still running after that long (1 to 86400)\n"
    "  --help             this text;  --version  the program's version\n"
    "Exits 0 when the feed was listed (also one without entries), 1 when it could not be\n"
    "fetched or loaded, 2 on bad usage, 3 when the document is empty or no RSS or Atom feed.\n";

constexpr std::string_view kVersion = "pelmora-feed " PELMORA_VERSION "\n";

constexpr long kMaxTimeoutSeconds = 86400;

// The exit code for a document that is no feed, or an empty one.
constexpr int kNoFeedExitCode = 3;

struct TArguments {
    std::string Source;
    TTransferLimits Limits = DefaultTransferLimits();
    bool Raw = false;
    bool Enclosures = false;
    // --help or --version: the text to print instead of listing.
    std::string_view Answer;
};

// A whole number of seconds from 1 to kMaxTimeoutSeconds, digits only.
std::optional<long> ParseSeconds(std::string_view text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    const long seconds = std::stol(std::string(text));
    if (seconds < 1 || seconds > kMaxTimeoutSeconds)
        return std::nullopt;
    return seconds;
}

// Options first, then exactly one SOURCE; "--" ends the options.
std::optional<TArguments> ParseArguments(const std::vector<std::string>& argv)
{
    const int argc = int(argv.size());
    TArguments arguments;
    int next = 1;
    for (; next < argc; ++next) {
        const std::string_view option = argv[next];
        if (option == "--") {
            ++next;
            break;
        }
        if (option == "--help" || option == "--version") {
            arguments.Answer = option == "--help" ? kUsage : kVersion;
            return arguments;
        }
        if (option == "--raw") {
            arguments.Raw = true;
        } else if (option == "--enclosures") {
            arguments.Enclosures = true;
        } else if (option == "--timeout") {
            const std::optional<long> seconds =
                next + 1 < argc ? ParseSeconds(argv[next + 1]) : std::nullopt;
            if (!seconds)
                return std::nullopt;
            arguments.Limits.TotalSeconds = *seconds;
            ++next;
        } else if (option.size() > 1 && option[0] == '-') {
            return std::nullopt;
        } else {
            break;
        }
    }
    if (argc - next != 1)
        return std::nullopt;
    arguments.Source = argv[next];
    return arguments;
}

bool IsAddress(std::string_view source)
{
    return source.find("://") != std::string_view::npos;
}

// What a listing printed, and what the document was.
struct TListing {
    std::string Output;
    TDocumentKind Kind = TDocumentKind::Feed;
    // The feeds of the web page the address gave, the first of them listed.
    std::vector<TPageFeed> PageFeeds;
};

// How much of a cell is escaped at a time, so that a long cell is never held a second time
// in its escaped form.
constexpr size_t kEscapeSlice = 64 * 1024;

void AppendCell(std::string& out, std::string_view cell, char end)
{
    for (size_t at = 0; at < cell.size(); at += kEscapeSlice)
        out += EscapeForOutput(cell.substr(at, kEscapeSlice));
    out += end;
}

void AppendRow(std::string& out, const TFeedRow& row, bool enclosures)
{
    AppendCell(out, row.Title, '\t');
    AppendCell(out, row.Description, '\t');
    AppendCell(out, row.Link, '\t');
    if (!enclosures || row.Enclosures.empty()) {
        AppendCell(out, row.Date, '\n');
        return;
    }
    AppendCell(out, row.Date, '\t');
    for (size_t i = 0; i < row.Enclosures.size(); ++i) {
        const TEnclosure& enclosure = row.Enclosures[i];
        AppendCell(out, enclosure.Url, '\t');
        AppendCell(out, enclosure.Type, '\t');
        AppendCell(out, enclosure.Length, i + 1 < row.Enclosures.size() ? '\t' : '\n');
    }
}

// Formats each row as it is read: the engine's bytes, or as a reader sees them, decoded in
// the document's charset with the links resolved against the document's base.
class TRowPrinter {
public:
    TRowPrinter(const TArguments& arguments, const std::string& charset, std::string base,
                std::string& out)
        : FRaw(arguments.Raw), FEnclosures(arguments.Enclosures),
          FDecoder(FRaw ? std::string() : charset), FBase(std::move(base)), FOut(out)
    {
    }

    TRowCells Cells() const { return FRaw ? TRowCells::Raw : TRowCells::Read; }
    void operator()(const TFeedRow& row) const
    {
        if (FRaw)
            AppendRow(FOut, row, FEnclosures);
        else
            AppendRow(FOut, ReaderRow(row, FDecoder, FBase), FEnclosures);
    }

private:
    bool FRaw;
    bool FEnclosures;
    TFeedTextDecoder FDecoder;
    std::string FBase;
    std::string& FOut;
};

// The file: address of a local path, relative ones from the working folder.
std::string LocalAddress(const std::string& path)
{
    std::error_code unknown; // the folder is gone: the path is taken as it stands
    const std::u8string folder = std::filesystem::current_path(unknown).u8string();
    return AddressFromLink(path, std::string(folder.begin(), folder.end()));
}

// The path of a file: address as this system opens it: "file:///C:/x" is C:/x on Windows.
std::optional<std::string> LocalPath(const std::string& address)
{
    std::optional<std::string> path = FileAddressPath(address);
#ifdef _WIN32
    if (path && path->size() >= 3 && (*path)[0] == '/' && (*path)[2] == ':')
        path->erase(0, 1);
#endif
    return path;
}

// The local feeds a local web page at path names, as the window finds them through its
// file: address; none for any other file.
std::vector<TPageFeed> LocalPageFeeds(const std::string& path)
{
    std::error_code unknown;
    // Only a regular file is read: a FIFO or a device would never end.
    if (!std::filesystem::is_regular_file(
            std::filesystem::path(std::u8string(path.begin(), path.end())), unknown))
        return {};
    return ReadPageFeeds(path, TDocumentSource{LocalAddress(path), {}, {}});
}

// Reads the file directly: only a regular one within the download cap, a UTF-16 one as UTF-8.
// A local web page that names local feeds stands for the first of them.
TListing ListFile(std::string path, const TArguments& arguments)
{
    const TTransferLimits& limits = arguments.Limits;
    std::vector<TPageFeed> pageFeeds = LocalPageFeeds(path);
    if (!pageFeeds.empty())
        path = LocalPath(pageFeeds.front().Address).value_or(path);
    TLumXMLParser parser(nullptr);
    parser.SetCrLfInAsString(true);
    const std::string charset = LoadLocalFile(parser, path, limits.MaxBodyBytes);
    TListing listing;
    listing.PageFeeds = std::move(pageFeeds);
    const TRowPrinter printer(arguments, charset, LocalAddress(path), listing.Output);
    listing.Kind = ListFeed(*parser.Root(), printer.Cells(),
                            [&printer](const TFeedRow& row) { printer(row); });
    return listing;
}

// Fetches the address as the window does, with the window's work file and messages.
TListing ListAddress(const std::string& address, const TArguments& arguments)
{
    const TTransferLimits& limits = arguments.Limits;
    const TWorkFile workFile = TWorkFile::Claim(BesideProgram(ExecutableFolder()));
    TListing listing;
    TFetchedDocument fetched = FetchFeedWorkFile(
        address, workFile, [](const TTransferProgress&) { return !Interrupted(); }, limits);
    const TDocumentSource& source = fetched.Source;
    listing.PageFeeds = std::move(fetched.PageFeeds);
    // A fetched feed is read as the window reads it; --raw keeps the engine's bytes.
    const bool withEnclosures = arguments.Enclosures;
    const TRowSink print = [&listing, withEnclosures](const TFeedRow& row) {
        AppendRow(listing.Output, row, withEnclosures);
    };
    TLumXMLParser parser(nullptr);
    parser.SetCrLfInAsString(true);
    listing.Kind = arguments.Raw ? ListWorkFile(parser, workFile, TRowCells::Raw, print)
                                 : ListWorkFileAsRead(parser, workFile, source, print);
    return listing;
}

// How many feeds the page named, then each of the others a line: its address (a password in
// it hidden) and its title, tab-separated when it has one.
void ReportPageFeeds(const std::vector<TPageFeed>& feeds)
{
    if (feeds.empty())
        return;
    std::string text = "pelmora-feed: " + PageFeedsText(feeds.size()) + "\n";
    for (size_t i = 1; i < feeds.size(); ++i) {
        text += "pelmora-feed: " + EscapeForOutput(HidePasswords(feeds[i].Address));
        if (!feeds[i].Title.empty())
            text += "\t" + EscapeForOutput(feeds[i].Title);
        text += "\n";
    }
    WriteToStderr(text);
}

int Run(const TArguments& arguments)
{
    try {
        const std::string& source = arguments.Source;
        const TListing listing = IsAddress(source) ? ListAddress(source, arguments)
                                                   : ListFile(source, arguments);
        // Printed only once the whole listing has succeeded, so no partial output appears.
        THandleStream stdoutStream(1);
        stdoutStream.WriteBuffer(listing.Output);
        ReportPageFeeds(listing.PageFeeds);
        // A feed without entries is listed all the same; a document that is none is not.
        if (listing.Kind == TDocumentKind::NoFeed || listing.Kind == TDocumentKind::Empty) {
            WriteToStderr("pelmora-feed: " + std::string(DocumentStatusText(listing.Kind))
                          + "\n");
            return kNoFeedExitCode;
        }
        return 0;
    } catch (const EFetchCancelled& cancelled) {
        WriteToStderr(std::string("pelmora-feed: ") + cancelled.what() + "\n");
        return InterruptedExitCode();
    } catch (const EFetchFailed& failed) {
        // A folder or disk message is its own reason; a connection error says why after it.
        const bool ownReason = failed.Failure() == TTransferFailure::CannotWrite
                               || failed.Failure() == TTransferFailure::DiskFull;
        WriteToStderr(std::string("pelmora-feed: ") + failed.what()
                      + (ownReason ? "" : " (" + failed.StatusText() + ")") + "\n");
    } catch (const std::exception& error) {
        WriteToStderr("pelmora-feed: " + HidePasswords(error.what()) + "\n");
    } catch (...) {
        WriteToStderr("pelmora-feed: unknown error\n");
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    UseBinaryStandardStreams();
    const std::optional<TArguments> arguments = ParseArguments(ProgramArguments(argc, argv));
    if (!arguments) {
        WriteToStderr(kUsage);
        return 2;
    }
    if (!arguments->Answer.empty()) {
        THandleStream stdoutStream(1);
        stdoutStream.WriteBuffer(arguments->Answer.data(), int64_t(arguments->Answer.size()));
        return 0;
    }
    CatchInterrupts();
    return Run(*arguments);
}
