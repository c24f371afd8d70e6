// pelmora-feed: lists a feed, from an address or a local file, as the window would list it,
// one row a line: title, description, link and date, tab-separated and escaped; the text a
// reader sees in UTF-8, or with --raw the engine's bytes.
#include "feed/DisplayText.h"
#include "feed/FeedFetch.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"
#include "feed/LocalSource.h"
#include "platform/Exceptions.h"
#include "platform/ProgramStart.h"
#include "platform/Streams.h"
#include "tools/Interrupts.h"
#include "tools/ToolOutput.h"
#include "xml/LumXMLParser.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace pelmora;

constexpr std::string_view kUsage =
    "usage: pelmora-feed [--raw] [--timeout SECONDS] [--] SOURCE\n"
    "       pelmora-feed --help | --version\n"
    "Lists the feed at SOURCE (an address with \"://\", or a local file) as the window does,\n"
    "one row a line: title, description, link and date, tab-separated.\n"
    "  --raw              the cells as the engine reads them, byte for byte, instead of the\n"
    "                     text a reader sees (references decoded, markup removed, UTF-8)\n"
    "  --timeout SECONDS  ends a fetch still running after that long (1 to 86400)\n"
    "  --help             this text;  --version  the program's version\n";

constexpr std::string_view kVersion = "pelmora-feed " PELMORA_VERSION "\n";

constexpr long kMaxTimeoutSeconds = 86400;

struct TArguments {
    std::string Source;
    TTransferLimits Limits = DefaultTransferLimits();
    bool Raw = false;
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

// The rows as a reader sees them, the cells decoded in the charset the document declares.
std::vector<TFeedRow> DisplayRows(std::vector<TFeedRow> rows, const std::string& charset)
{
    const TFeedTextDecoder decoder(charset);
    for (TFeedRow& row : rows)
        row = DisplayRow(row, decoder);
    return rows;
}

// Reads the file directly: only a regular one within the download cap, a UTF-16 one as UTF-8.
std::vector<TFeedRow> ListFile(const std::string& path, const TTransferLimits& limits, bool raw)
{
    TLumXMLParser parser(nullptr);
    parser.SetCrLfInAsString(true);
    const std::string charset = LoadLocalFile(parser, path, limits.MaxBodyBytes);
    std::vector<TFeedRow> rows = ListFeed(*parser.Root());
    return raw ? rows : DisplayRows(std::move(rows), charset);
}

// Fetches the address as the window does, with the window's work file and messages.
std::vector<TFeedRow> ListAddress(const std::string& address, const TTransferLimits& limits,
                                  bool raw)
{
    const TWorkFile workFile = TWorkFile::Claim(BesideProgram(ExecutableFolder()));
    FetchWorkFile(address, workFile,
                  [](const TTransferProgress&) { return !Interrupted(); }, limits);
    // Read before the listing deletes the work file.
    const std::string charset = ReadDeclaredCharset(workFile.Path());
    TLumXMLParser parser(nullptr);
    parser.SetCrLfInAsString(true);
    std::vector<TFeedRow> rows = ListWorkFile(parser, workFile);
    return raw ? rows : DisplayRows(std::move(rows), charset);
}

std::string FormatRows(const std::vector<TFeedRow>& rows)
{
    std::string out;
    for (const TFeedRow& row : rows) {
        out += EscapeForOutput(row.Title);
        out += '\t';
        out += EscapeForOutput(row.Description);
        out += '\t';
        out += EscapeForOutput(row.Link);
        out += '\t';
        out += EscapeForOutput(row.Date);
        out += '\n';
    }
    return out;
}

void WriteToStderr(std::string_view bytes)
{
    THandleStream stderrStream(2);
    stderrStream.Write(bytes.data(), int64_t(bytes.size()));
}

int Run(const TArguments& arguments)
{
    try {
        const std::string& source = arguments.Source;
        std::vector<TFeedRow> rows = IsAddress(source)
                                         ? ListAddress(source, arguments.Limits, arguments.Raw)
                                         : ListFile(source, arguments.Limits, arguments.Raw);
        // Printed only once the whole listing has succeeded, so no partial output appears.
        THandleStream stdoutStream(1);
        stdoutStream.WriteBuffer(FormatRows(rows));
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
        WriteToStderr(std::string("pelmora-feed: ") + error.what() + "\n");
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
