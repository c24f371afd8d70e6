// pelmora-feed: lists a feed, from an address or a local file, as the window would list it,
// one row a line: title, description, link and date, tab-separated and byte-exact.
#include "feed/FeedListing.h"
#include "feed/Download.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/ToolOutput.h"
#include "xml/LumXMLParser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pelmora;

constexpr std::string_view kUsage = "usage: pelmora-feed SOURCE   (an address with \"://\", "
                                    "or a local file)\n";

// A private file in TMPDIR (or /tmp) that exists for as long as this object does.
class TWorkFile {
public:
    TWorkFile()
    {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = (dir && *dir) ? dir : "/tmp";
        pattern += "/pelmora-feed-XXXXXX";
        int handle = mkstemp(pattern.data());
        if (handle < 0)
            throw EFCreateError(pattern);
        close(handle);
        FPath = pattern;
    }
    ~TWorkFile() { unlink(FPath.c_str()); }
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

bool IsAddress(std::string_view source)
{
    return source.find("://") != std::string_view::npos;
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::vector<TFeedRow> ListFile(const std::string& path)
{
    TLumXMLParser parser(nullptr);
    parser.SetCrLfInAsString(true);
    parser.LoadFromFile(path);
    return ListFeed(*parser.Root());
}

// Fetches the address as the window does, with the window's messages for what goes wrong.
std::vector<TFeedRow> ListAddress(const std::string& address)
{
    TWorkFile workFile;
    if (!DownloadToFile(address, workFile.Path()))
        throw Exception("Chyba připojení!!");
    if (!FileExists(workFile.Path()))
        throw Exception("Soubor chybně uložen!");
    return ListFile(workFile.Path());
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

int Run(const std::string& source)
{
    try {
        std::vector<TFeedRow> rows = IsAddress(source) ? ListAddress(source) : ListFile(source);
        // Printed only once the whole listing has succeeded, so no partial output appears.
        THandleStream stdoutStream(1);
        stdoutStream.WriteBuffer(FormatRows(rows));
        return 0;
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
    if (argc != 2) {
        WriteToStderr(kUsage);
        return 2;
    }
    return Run(argv[1]);
}
