// pelmora-feed run as a child process against the local server: its rows on stdout, its
// messages on stderr, its exit code, and the work file beside it; copies side by side, a
// folder it cannot write, its time limit and an interrupt. With PELMORA_FEED_WINDOWS naming
// pelmora-feed.exe and PELMORA_FEED_LAUNCHER the program that runs it (Wine), the same cases
// check the Windows build against this server; PELMORA_FEED_CACHE is then its cache folder.
#include "tests/support/ChildProcess.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TlsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {
namespace {

using testsupport::EntriesBut;
using testsupport::HoldsTemporaryFileOf;
using testsupport::ReadAll;
using testsupport::RunProgram;
using testsupport::SamplePath;
using testsupport::TChildProcess;
using testsupport::TContentCoding;
using testsupport::TEnvironment;
using testsupport::THeldFileLock;
using testsupport::TProcessResult;
using testsupport::TRefusingPort;
using testsupport::TScratchDirectory;
using testsupport::TTestHttpServer;

// The program under test: the Linux build's, or the Windows build's run through its launcher.
struct TToolUnderTest {
    std::string Program = PELMORA_FEED_PATH;
    std::string Name = "pelmora-feed";
    std::string Launcher;
    // The Windows program's own cache folder (the Wine prefix's), empty for the Linux one.
    std::string WindowsCache;

    bool IsWindows() const { return !Launcher.empty(); }
    // The command that runs program with args: the launcher first when there is one.
    std::pair<std::string, std::vector<std::string>>
    Command(const std::string& program, const std::vector<std::string>& args) const
    {
        if (!IsWindows())
            return {program, args};
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        return {Launcher, all};
    }
};

const TToolUnderTest& ToolUnderTest()
{
    static const TToolUnderTest tool = [] {
        TToolUnderTest found;
        const char* windows = std::getenv("PELMORA_FEED_WINDOWS");
        const char* launcher = std::getenv("PELMORA_FEED_LAUNCHER");
        const char* cache = std::getenv("PELMORA_FEED_CACHE");
        if (windows && *windows && launcher && *launcher) {
            found.Program = windows;
            found.Name = "pelmora-feed.exe";
            found.Launcher = launcher;
            found.WindowsCache = cache ? cache : "";
        }
        return found;
    }();
    return tool;
}

TProcessResult RunTool(const std::string& program, const std::vector<std::string>& args,
                       const TEnvironment& env = {})
{
    const auto [command, all] = ToolUnderTest().Command(program, args);
    return RunProgram(command, all, env);
}

// Skips a case that has no form for the Windows program, saying why.
#define SKIP_ON_WINDOWS(why)                                                                   \
    if (ToolUnderTest().IsWindows()) {                                                         \
        GTEST_SKIP() << "no Windows form: " << (why);                                          \
    }

// The tool's line for a row whose cells need no escaping.
std::string Lines(const std::vector<TFeedRow>& rows)
{
    std::string out;
    for (const TFeedRow& row : rows)
        out += row.Title + "\t" + row.Description + "\t" + row.Link + "\t" + row.Date + "\n";
    return out;
}

struct TToolCase {
    const char* Name;
    // Sets the server up and gives the tool's argument.
    std::function<std::string(TTestHttpServer&)> Source;
    int ExitCode;
    std::string Out;
    std::string Err;
    // What stays in the tool's work folder: a failed load leaves the work file, as in the
    // window.
    std::set<std::string> LeftBeside = {};
    // Given before the source.
    std::vector<std::string> Options = {};
    // A source that only Linux has (a FIFO, a device): no case for the Windows program.
    bool LinuxOnly = false;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TToolCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

// A copy of the tool in a folder of its own, so that what it leaves in its work folder is seen,
// with a cache folder of its own.
class TToolCopy {
public:
    explicit TToolCopy(const TScratchDirectory& dir)
        : FFolder(dir.File("bin")), FCache(dir.File("cache"))
    {
        std::filesystem::create_directory(FFolder);
        std::filesystem::copy_file(ToolUnderTest().Program, Program());
    }

    const std::string& Folder() const { return FFolder; }
    const std::string& Cache() const { return FCache; }
    std::string Program() const { return FFolder + "/" + ToolUnderTest().Name; }
    TEnvironment Environment() const { return {{"XDG_CACHE_HOME", FCache}}; }
    // Where the tool would put its work file when its own folder takes none.
    std::string CacheInUse() const
    {
        return ToolUnderTest().IsWindows() ? ToolUnderTest().WindowsCache : FCache;
    }
    // Where the tool puts its work file: beside itself, in a folder its user owns, but in the
    // cache folder when run by root, who owns the system's folders as well.
    std::string WorkFolder() const
    {
        return !ToolUnderTest().IsWindows() && geteuid() == 0 ? FCache + "/pelmora" : FFolder;
    }
    // Whether the tool left anything outside its work folder.
    bool LeftElsewhere() const
    {
        if (WorkFolder() == FFolder)
            return std::filesystem::exists(CacheInUse());
        return !EntriesBut(FFolder, ToolUnderTest().Name).empty();
    }

    TProcessResult Run(const std::vector<std::string>& args) const
    {
        return RunTool(Program(), args, Environment());
    }

    // Starts the tool without waiting for it.
    std::unique_ptr<TChildProcess> Start(const std::vector<std::string>& args) const
    {
        const auto [command, all] = ToolUnderTest().Command(Program(), args);
        return std::make_unique<TChildProcess>(command, all, Environment());
    }

    // What the tool left in its work folder; nothing when it made none.
    std::set<std::string> Left() const
    {
        if (!std::filesystem::exists(WorkFolder()))
            return {};
        return EntriesBut(WorkFolder(), WorkFolder() == FFolder ? ToolUnderTest().Name : "");
    }
    // What the tool left beside itself, whoever ran it.
    std::set<std::string> LeftBeside() const { return EntriesBut(FFolder, ToolUnderTest().Name); }

private:
    std::string FFolder;
    std::string FCache;
};

class PelmoraFeed : public ::testing::TestWithParam<TToolCase> {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    TToolCopy Tool{Dir};
};

TEST_P(PelmoraFeed, PrintsRowsOrOneMessage)
{
    if (GetParam().LinuxOnly) {
        SKIP_ON_WINDOWS("the source is one that only Linux has");
    }
    std::vector<std::string> args = GetParam().Options;
    args.push_back(GetParam().Source(Server));
    TProcessResult result = Tool.Run(args);

    EXPECT_EQ(result.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(result.Out, GetParam().Out);
    EXPECT_EQ(result.Err, GetParam().Err);
    EXPECT_EQ(Tool.Left(), GetParam().LeftBeside);
    EXPECT_FALSE(Tool.LeftElsewhere());
}

std::string ServeSample(TTestHttpServer& server, const std::string& name)
{
    server.ServeBody("/" + name, ReadAll(SamplePath(name)));
    return server.Url("/" + name);
}

// A chain of count redirects, each to the next path, the last to the sample; gives its start.
std::string RedirectChain(TTestHttpServer& server, int count)
{
    ServeSample(server, "rss2-utf8.xml");
    for (int i = 0; i < count; ++i)
        server.ServeRedirect("/r" + std::to_string(i),
                             i + 1 < count ? "/r" + std::to_string(i + 1) : "/rss2-utf8.xml");
    return server.Url("/r0");
}

// The connection error with its reason, as the tool prints it.
std::string ConnectionError(const std::string& reason)
{
    return "pelmora-feed: Chyba připojení!! (" + reason + ")\n";
}

// Where the odd local sources are made, once for every case.
const TScratchDirectory& OddSources()
{
    static const TScratchDirectory folder;
    return folder;
}

// An odd local source named name, made by make(path) the first time it is asked for.
std::string OddSource(const std::string& name, const std::function<void(const std::string&)>& make)
{
    const std::string path = OddSources().File(name);
    if (!std::filesystem::exists(std::filesystem::symlink_status(path)))
        make(path);
    return path;
}

std::string Fifo()
{
    return OddSource("fifo",
                     [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); });
}

std::string Folder()
{
    return OddSource("folder",
                     [](const std::string& path) { std::filesystem::create_directory(path); });
}

// 3 GB that take no room: refused by the size, never read.
std::string Sparse()
{
    return OddSource("sparse.xml", [](const std::string& path) {
        testsupport::WriteAll(path, "<");
        std::filesystem::resize_file(path, uintmax_t(3) << 30);
    });
}

// The wide feed in one form of UTF-16, in a file.
std::string WideFile(const std::string& name, const std::u16string& declaration, bool little,
                     bool mark)
{
    return OddSource(name, [&](const std::string& path) {
        testsupport::WriteAll(path, testsupport::Utf16Bytes(declaration + testsupport::kWideFeed,
                                                            little, mark));
    });
}

const std::string kUtf32Feed = [] {
    std::string bytes("\xFF\xFE\0\0", 4);
    for (const char c : std::string("<rss><channel><title>x</title></channel></rss>"))
        bytes += std::string(1, c) + std::string(3, '\0');
    return bytes;
}();

const std::string kNotRegular = "Zdroj není obyčejný soubor";

const TToolCase kToolCases[] = {
    {"Rss2", [](auto& s) { return ServeSample(s, "rss2-utf8.xml"); }, 0,
     Lines(testsupport::kRss2Rows), ""},
    {"Rss1", [](auto& s) { return ServeSample(s, "rss1.xml"); }, 0, Lines(testsupport::kRss1Rows),
     ""},
    {"Doctype", [](auto& s) { return ServeSample(s, "doctype.xml"); }, 0,
     Lines(testsupport::kDoctypeRows), ""},
    {"Atom", [](auto& s) { return ServeSample(s, "atom.xml"); }, 0,
     Lines(testsupport::kAtomShownRows), ""},
    {"AtomRaw", [](auto& s) { return ServeSample(s, "atom.xml"); }, 0,
     "Pelmora Atom sample\tEntries in <em>Atom</em> 1.0\thttps://example.org/atom/\t"
     "2026-03-05T10:00:00Z\n"
     "Plain text & a reference: caf&#233;\tThe summary is shown; the content is not.\t"
     "https://example.org/atom/plain\t2026-03-05T09:00:00Z\n"
     "HTML title with <b>markup</b>\t<p>First paragraph.</p><p>Second &amp; last.</p>\t"
     "https://example.org/atom/html\t2026-03-04T08:00:00Z\n"
     "XHTML content\t<div xmlns=\"http://www.w3.org/1999/xhtml\">\\r\\n  <p>\\r\\n    "
     "Written as elements\\r\\n  </p>\\r\\n</div>\\r\\n\thttps://example.org/atom/xhtml\t"
     "2026-03-03T07:00:00Z\n",
     "", {}, {"--raw"}},
    {"Windows1250AsUtf8", [](auto& s) { return ServeSample(s, "rss2-windows-1250.xml"); }, 0,
     "Zprávy z Pelmory\tUkázkový kanál v kódování windows-1250\thttps://example.org/zpravy/\t\n"
     "Příliš žluťoučký kůň úpěl ďábelské ódy\t"
     "Věta, která obsahuje všechna česká písmena s háčky a čárkami.\t"
     "https://example.org/zpravy/kun\tČt, 05 Bře 2026 09:15:00 +0100\n"
     "Šťastné řešení čtečky\tČeština se čte správně: ě š č ř ž ý á í é ú ů ť ď ň.\t"
     "https://example.org/zpravy/ctecka\tPá, 06 Bře 2026 18:00:00 +0100\n",
     ""},
    {"Windows1250BytesUntouchedRaw",
     [](auto& s) { return ServeSample(s, "rss2-windows-1250.xml"); }, 0,
     Lines(testsupport::kWindows1250Rows), "", {}, {"--raw"}},
    {"GzipBody",
     [](auto& s) {
         s.ServeCompressed("/feed", ReadAll(SamplePath("rss2-utf8.xml")), TContentCoding::Gzip);
         return s.Url("/feed");
     },
     0, Lines(testsupport::kRss2Rows), ""},
    {"RedirectChain",
     [](auto& s) {
         s.ServeRedirect("/a", s.Url("/b"));
         s.ServeRedirect("/b", "/rss2-utf8.xml");
         ServeSample(s, "rss2-utf8.xml");
         return s.Url("/a");
     },
     0, Lines(testsupport::kRss2Rows), ""},
    {"FileAddress", [](auto&) { return "file://" + SamplePath("rss1.xml"); }, 0,
     Lines(testsupport::kRss1Rows), ""},
    {"LocalPath", [](auto&) { return SamplePath("rss2-windows-1250.xml"); }, 0,
     Lines(testsupport::kWindows1250Rows), "", {}, {"--raw"}},
    {"OptionsEndAtDoubleDash", [](auto&) { return SamplePath("rss1.xml"); }, 0,
     Lines(testsupport::kRss1Rows), "", {}, {"--raw", "--timeout", "5", "--"}},
    {"AtomEnclosuresAfterTheDate", [](auto& s) { return ServeSample(s, "atom.xml"); }, 0,
     [] {
         std::string out = Lines(testsupport::kAtomShownRows);
         const std::string plain = "2026-03-05T09:00:00Z\n";
         out.replace(out.find(plain), plain.size(),
                     "2026-03-05T09:00:00Z\thttps://example.org/atom/plain.mp3\t\t\n");
         return out;
     }(),
     "", {}, {"--enclosures"}},
    {"EnclosuresThreeCellsEach",
     [](auto& s) {
         s.ServeBody("/feed",
                     "<rss><channel><title>c</title><item><title>none</title></item>"
                     "<item><title>one</title><enclosure url=\"http://e.example/a.mp3\""
                     " length=\"15309312\" type=\"audio/mpeg\"/></item>"
                     "<item xml:base=\"http://b.example/p/\"><title>two</title>"
                     "<enclosure url=\"x&amp;y.ogg\" type=\"\"/>"
                     "<media:content url=\"v.mp4\" fileSize=\"7\" type=\"video/mp4\"/>"
                     "</item></channel></rss>");
         return s.Url("/feed");
     },
     0,
     "c\t\t\t\nnone\t\t\t\none\t\t\t\thttp://e.example/a.mp3\taudio/mpeg\t15309312\n"
     "two\t\t\t\thttp://b.example/p/x&y.ogg\t\t\thttp://b.example/p/v.mp4\tvideo/mp4\t7\n",
     "", {}, {"--enclosures"}},
    {"EnclosuresRawAreTheEngineBytes",
     [](auto& s) {
         s.ServeBody("/feed", "<rss><channel><item><enclosure url=\"x&#38;y.ogg\" length=\" 5\""
                              " type=\"a/b\"/></item></channel></rss>");
         return s.Url("/feed");
     },
     0, "\t\t\t\n\t\t\t\tx&#38;y.ogg\ta/b\t 5\n", "", {}, {"--raw", "--enclosures"}},
    {"CellsAreEscaped",
     [](auto& s) {
         s.ServeBody("/feed", "<rss><channel><title>a\\b</title><description>one<!-- -->two"
                              "</description><link>l\x01m</link></channel></rss>");
         return s.Url("/feed");
     },
     0, "a\\\\b\tone\\r\\ntwo\tl\\x01m\t\n", "", {}, {"--raw"}},
    {"DisplayTextIsEscapedToo",
     [](auto& s) {
         s.ServeBody("/feed", "<rss><channel><title>a\\b&#9;c</title><description>one<!-- -->"
                              "two</description><link>x:l&#1;m</link></channel></rss>");
         return s.Url("/feed");
     },
     0, "a\\\\b c\tone two\tx:l\\x01m\t\n", ""},
    {"ReferencesAndMarkupAsAReaderSeesThem",
     [](auto& s) {
         s.ServeBody("/feed",
                     "<rss><channel><title>KCRW&amp;#39;s Le Show</title><item>"
                     "<title>it&#x27;s &apos;here&apos;&#8230;</title>"
                     "<description>&lt;p&gt;Odstavec s &lt;b&gt;tu\xC4\x8Dn\xC3\xBDm&lt;/b&gt;"
                     "&lt;/p&gt;&lt;p&gt;a &amp;lt; b&lt;/p&gt;</description>"
                     "<link>https://x/?a=1&amp;amp;b=2</link>"
                     "<dc:date>2026-03-02T10:00:00Z</dc:date></item></channel></rss>");
         return s.Url("/feed");
     },
     0,
     "KCRW's Le Show\t\t\t\n"
     "it's 'here'\xE2\x80\xA6\tOdstavec s tu\xC4\x8Dn\xC3\xBDm a < b\thttps://x/?a=1&b=2\t"
     "2026-03-02T10:00:00Z\n",
     ""},
    // A document that is none is refused with its own code; a feed without entries is listed.
    {"EmptyBody", [](auto& s) { s.ServeBody("/feed", ""); return s.Url("/feed"); }, 3, "",
     "pelmora-feed: Server poslal prázdný dokument.\n"},
    {"HtmlPage",
     [](auto& s) {
         s.ServeBody("/page", "<!DOCTYPE html>\n<html><head><title>Sorry</title></head>"
                              "<body><p>Gone</p></body></html>\n");
         return s.Url("/page");
     },
     3, "", "pelmora-feed: Dokument není kanál RSS ani Atom.\n"},
    {"OpmlRaw",
     [](auto& s) {
         s.ServeBody("/list.opml", "<opml><head><title>t</title></head><body><outline/>"
                                   "</body></opml>");
         return s.Url("/list.opml");
     },
     3, "", "pelmora-feed: Dokument není kanál RSS ani Atom.\n", {}, {"--raw"}},
    {"EmptyFeed",
     [](auto& s) { s.ServeBody("/feed", "<rss version=\"2.0\"></rss>"); return s.Url("/feed"); },
     0, "", ""},
    {"ChannelWithoutItems",
     [](auto& s) {
         s.ServeBody("/feed", "<rss><channel><title>quiet</title></channel></rss>");
         return s.Url("/feed");
     },
     0, "quiet\t\t\t\n", ""},
    // A load that fails leaves the work file, as in the window.
    {"UnterminatedCdata",
     [](auto& s) { s.ServeBody("/feed", "<rss><![CDATA[x"); return s.Url("/feed"); }, 1, "",
     "pelmora-feed: Unterminated CDATA section on line 1\n", {"local.xml"}},
    {"NotFound", [](auto& s) { return s.Url("/missing"); }, 1, "",
     ConnectionError("Server odpověděl: 404 Not Found")},
    {"RefusedPort",
     [](auto&) {
         static TRefusingPort port;
         return "http://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
     },
     1, "", ConnectionError("Server odmítl spojení")},
    {"HangUpUnanswered",
     [](auto&) {
         static testsupport::THangUpPort port;
         return "http://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
     },
     1, "", ConnectionError("Server neposlal žádnou odpověď")},
    {"TlsToAPlainPort",
     [](auto&) {
         static testsupport::THangUpPort port;
         return "https://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
     },
     1, "", ConnectionError("Zabezpečené spojení selhalo")},
    {"RedirectToFile",
     [](auto& s) {
         s.ServeRedirect("/feed", "file://" + SamplePath("rss2-utf8.xml"));
         return s.Url("/feed");
     },
     1, "", ConnectionError("Přesměrování na jiný druh adresy odmítnuto")},
    // The limit is ten redirects: the tenth is followed, an eleventh fails.
    {"TenRedirects", [](auto& s) { return RedirectChain(s, 10); }, 0,
     Lines(testsupport::kRss2Rows), ""},
    {"ElevenRedirects", [](auto& s) { return RedirectChain(s, 11); }, 1, "",
     ConnectionError("Příliš mnoho přesměrování")},
    {"UnsupportedScheme", [](auto&) { return std::string("ftp://127.0.0.1:1/feed"); }, 1, "",
     ConnectionError("Nepodporovaná adresa")},
    {"MissingLocalPath", [](auto&) { return SamplePath("absent.xml"); }, 1, "",
     "pelmora-feed: Cannot open file " + SamplePath("absent.xml") + "\n"},
    {"SourceBeginningWithDashAfterDoubleDash", [](auto&) { return std::string("-feed.xml"); },
     1, "", "pelmora-feed: Cannot open file -feed.xml\n", {}, {"--"}},
    // Odd local sources: refused at once, before the time limit, whatever they are.
    {"FifoPath", [](auto&) { return Fifo(); }, 1, "", "pelmora-feed: " + kNotRegular + "\n", {},
     {"--timeout", "5"}, true},
    {"FifoAddress", [](auto&) { return "file://" + Fifo(); }, 1, "",
     ConnectionError(kNotRegular), {}, {"--timeout", "5"}, true},
    {"DevicePath", [](auto&) { return std::string("/dev/urandom"); }, 1, "",
     "pelmora-feed: " + kNotRegular + "\n", {}, {}, true},
    {"DeviceAddress", [](auto&) { return std::string("file:///dev/urandom"); }, 1, "",
     ConnectionError(kNotRegular), {}, {}, true},
    {"FolderPath", [](auto&) { return Folder(); }, 1, "", "pelmora-feed: " + kNotRegular + "\n"},
    {"FolderAddress", [](auto&) { return "file://" + Folder(); }, 1, "",
     ConnectionError(kNotRegular)},
    {"SparsePath", [](auto&) { return Sparse(); }, 1, "",
     "pelmora-feed: Soubor je příliš velký\n"},
    {"SparseAddress", [](auto&) { return "file://" + Sparse(); }, 1, "",
     ConnectionError("Soubor je příliš velký")},
    // UTF-16, read as UTF-8 from a path, a file: address and over HTTP.
    {"Utf16BigEndianPath",
     [](auto&) {
         return WideFile("be.xml", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", false, true);
     },
     0, Lines(testsupport::kWideRows), ""},
    {"Utf16LittleEndianAddress",
     [](auto&) {
         return "file://"
                + WideFile("le.xml", u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>", true,
                           false);
     },
     0, Lines(testsupport::kWideRows), ""},
    {"Utf16OverHttpRaw",
     [](auto& s) {
         s.ServeBody("/feed", testsupport::Utf16Bytes(testsupport::kWideFeed, true, true));
         return s.Url("/feed");
     },
     0, Lines(testsupport::kWideRows), "", {}, {"--raw"}},
    {"Utf32Path",
     [](auto&) {
         return OddSource("utf32.xml", [](const std::string& path) {
             testsupport::WriteAll(path, kUtf32Feed);
         });
     },
     1, "", "pelmora-feed: Dokument v kódování UTF-32 nelze načíst\n"},
    {"Utf32OverHttp", [](auto& s) { s.ServeBody("/feed", kUtf32Feed); return s.Url("/feed"); }, 1,
     "", "pelmora-feed: Dokument v kódování UTF-32 nelze načíst\n", {"local.xml"}},
};

INSTANTIATE_TEST_SUITE_P(Sources, PelmoraFeed, ::testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class PelmoraFeedUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PelmoraFeedUsage, BadArgumentsExitWithTwo)
{
    TProcessResult result = RunTool(ToolUnderTest().Program, GetParam());

    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err.rfind("usage: pelmora-feed [--raw] [--enclosures] [--timeout SECONDS] "
                               "[--] SOURCE\n",
                               0),
              0u)
        << result.Err;
}

using TArguments = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Arguments, PelmoraFeedUsage,
                         ::testing::Values(TArguments{}, TArguments{"a.xml", "b.xml"},
                                           TArguments{"--timeout"},
                                           TArguments{"--timeout", "5"},
                                           TArguments{"--timeout", "0", "a.xml"},
                                           TArguments{"--timeout", "-5", "a.xml"},
                                           TArguments{"--timeout", "2.5", "a.xml"},
                                           TArguments{"--timeout", "5s", "a.xml"},
                                           TArguments{"--timeout", "", "a.xml"},
                                           TArguments{"--timeout", "86401", "a.xml"},
                                           TArguments{"--timeout", "99999999999", "a.xml"},
                                           TArguments{"a.xml", "--timeout", "5"},
                                           TArguments{"--timeout", "5", "a.xml", "b.xml"},
                                           TArguments{"--raw"},
                                           TArguments{"--"},
                                           TArguments{"--raw", "--", "a.xml", "b.xml"},
                                           TArguments{"--rawx", "a.xml"},
                                           TArguments{"-r", "a.xml"},
                                           TArguments{"a.xml", "--raw"},
                                           TArguments{"a.xml", "--enclosures"},
                                           TArguments{"--enclosures"},
                                           TArguments{"--", "--help", "a.xml"}));

class PelmoraFeedAnswers : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PelmoraFeedAnswers, HelpGivesTheUsageOnStdout)
{
    TProcessResult result = RunTool(ToolUnderTest().Program, GetParam());

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out.rfind("usage: pelmora-feed [--raw] [--enclosures] [--timeout SECONDS] "
                               "[--] SOURCE\n",
                               0),
              0u)
        << result.Out;
    for (const char* option : {"--raw", "--enclosures", "--timeout", "--help", "--version"})
        EXPECT_NE(result.Out.find(option), std::string::npos) << option;
}

INSTANTIATE_TEST_SUITE_P(Arguments, PelmoraFeedAnswers,
                         ::testing::Values(TArguments{"--help"}, TArguments{"--raw", "--help"},
                                           TArguments{"--help", "a.xml", "b.xml"}));

TEST(PelmoraFeedVersion, NamesTheProgramAndItsVersion)
{
    TProcessResult result = RunTool(ToolUnderTest().Program, {"--version"});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "pelmora-feed " PELMORA_VERSION "\n");
    EXPECT_EQ(result.Err, "");
}

// Waits, within a bound, until done() holds; false when it never did.
bool WaitUntil(const std::function<bool()>& done)
{
    for (int tick = 0; tick < 2000; ++tick) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class PelmoraFeedRun : public ::testing::Test {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    TToolCopy Tool{Dir};
};

TEST_F(PelmoraFeedRun, TimeoutEndsAFetchThatNeverEnds)
{
    // Fast enough for the average rule: only the total limit stops it.
    Server.ServeEndless("/feed", "<item/>", 4096, 20);

    TProcessResult result = Tool.Run({"--timeout", "1", Server.Url("/feed")});

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err,
              ConnectionError("Stahování trvá příliš dlouho: vypršel časový limit"));
    EXPECT_EQ(Tool.Left(), std::set<std::string>{});
}

TEST_F(PelmoraFeedRun, TimeoutLongerThanTheFetchChangesNothing)
{
    const std::string url = ServeSample(Server, "rss2-utf8.xml");

    TProcessResult result = Tool.Run({"--timeout", "30", url});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, Lines(testsupport::kRss2Rows));
}

TEST_F(PelmoraFeedRun, LinksResolveAgainstTheAddressAfterRedirectsUnlessRaw)
{
    Server.ServeRedirect("/old", "/feeds/new.xml", 301);
    Server.ServeBody("/feeds/new.xml", "<rss><channel><title>t</title><link>../</link>"
                                       "<item><link>item.html</link></item></channel></rss>");

    TProcessResult shown = Tool.Run({Server.Url("/old")});
    TProcessResult raw = Tool.Run({"--raw", Server.Url("/old")});

    EXPECT_EQ(shown.ExitCode, 0) << shown.Err;
    EXPECT_EQ(shown.Out, "t\t\t" + Server.Url("/") + "\t\n\t\t"
                             + Server.Url("/feeds/item.html") + "\t\n");
    EXPECT_EQ(raw.ExitCode, 0) << raw.Err;
    EXPECT_EQ(raw.Out, "t\t\t../\t\n\t\titem.html\t\n");
}

TEST_F(PelmoraFeedRun, PageStandsForItsFirstFeedAndNamesTheOthersWithoutThePassword)
{
    const std::string rss = ReadAll(SamplePath("rss2-utf8.xml"));
    Server.ServeWithLogin("/blog/", "<!DOCTYPE html><html><head>"
                          "<link rel=alternate type=application/rss+xml href=feed.xml>"
                          "<link rel=alternate type=application/atom+xml href=/other.xml "
                          "title='Druhý kanál'></head><body></body></html>",
                          "reader", "s3cret");
    Server.ServeWithLogin("/blog/feed.xml", rss, "reader", "s3cret");
    const std::string host = "127.0.0.1:" + std::to_string(Server.Port());

    TProcessResult result = Tool.Run({"http://reader:s3cret@" + host + "/blog/"});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, Lines(testsupport::kRss2Rows));
    EXPECT_EQ(result.Err, "pelmora-feed: Na stránce nalezeny 2 kanály; zobrazen první.\n"
                          "pelmora-feed: http://reader:***@" + host
                              + "/other.xml\tDruhý kanál\n");
}

TEST_F(PelmoraFeedRun, LoginMissingOrWrongSaysSo)
{
    Server.ServeWithLogin("/feed", "<rss/>", "reader", "s3cret");
    const std::string host = "127.0.0.1:" + std::to_string(Server.Port());

    for (const std::string& url : {Server.Url("/feed"), "http://reader:bad@" + host + "/feed"}) {
        TProcessResult result = Tool.Run({url});
        EXPECT_EQ(result.ExitCode, 1) << url;
        EXPECT_EQ(result.Err, ConnectionError("Server vyžaduje přihlášení")) << url;
    }
}

TEST_F(PelmoraFeedRun, CharsetOfTheContentTypeWinsOverTheDeclaration)
{
    testsupport::THttpResponse response;
    response.Headers = {{"Content-Type", "application/rss+xml; charset=windows-1250"}};
    response.Body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                    "<rss><channel><title>\x9Elu\x9Do\x75\xE8k\xFD</title></channel></rss>";
    Server.Serve("/feed", response);

    TProcessResult result = Tool.Run({Server.Url("/feed")});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "žluťoučký\t\t\t\n") << result.Err;
}

TEST_F(PelmoraFeedRun, LocalFileLinksResolveAgainstItsFileAddress)
{
    std::filesystem::create_directory(Dir.File("feeds"));
    testsupport::WriteAll(Dir.File("feeds/rss.xml"),
                          "<rss><channel><link>../site/a.html</link></channel></rss>");

    TProcessResult result = Tool.Run({Dir.File("feeds/rss.xml")});

    // Windows gives the path the drive its working folder is on, which Wine maps to "/".
    const std::string drive = ToolUnderTest().IsWindows() ? "/Z:" : "";
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "\t\tfile://" + drive + Dir.File("site/a.html") + "\t\n");
}

TEST_F(PelmoraFeedRun, LocalPageStandsForItsLocalFeedOnly)
{
    std::filesystem::create_directory(Dir.File("site"));
    testsupport::WriteAll(Dir.File("site/feed.xml"),
                          "<rss><channel><link>a.html</link></channel></rss>");
    testsupport::WriteAll(Dir.File("site/index.html"),
                          "<html><head><link rel=alternate type=application/rss+xml "
                          "href=http://127.0.0.1:9/online.xml><link rel=alternate "
                          "type=application/rss+xml href=feed.xml></head></html>");

    TProcessResult result = Tool.Run({Dir.File("site/index.html")});

    const std::string drive = ToolUnderTest().IsWindows() ? "/Z:" : "";
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "\t\tfile://" + drive + Dir.File("site/a.html") + "\t\n");
    EXPECT_EQ(result.Err, "pelmora-feed: Na stránce nalezen 1 kanál; zobrazen.\n");
}

class PelmoraFeedInterrupt : public PelmoraFeedRun, public ::testing::WithParamInterface<int> {};

TEST_P(PelmoraFeedInterrupt, CancelsAndRemovesThePartialFile)
{
    Server.ServePaced("/feed", std::string(1000, 'x'), testsupport::kTrickle);
    if (GetParam() == SIGTERM) {
        SKIP_ON_WINDOWS("Windows has no SIGTERM; Wine ends the program at once");
    }
    const std::unique_ptr<TChildProcess> tool = Tool.Start({Server.Url("/feed")});
    ASSERT_TRUE(WaitUntil([&] { return HoldsTemporaryFileOf(Tool.Left(), "local.xml"); }));

    // Wine hands SIGINT to the program as its console's Ctrl-C.
    tool->Signal(GetParam());
    TProcessResult result = tool->Wait();

    EXPECT_EQ(result.ExitCode, 128 + GetParam());
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "pelmora-feed: Zru\xC5\xA1" "eno\n");
    EXPECT_EQ(Tool.Left(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, PelmoraFeedInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "Sigint" : "Sigterm");
                         });

TEST_F(PelmoraFeedRun, AnUntrustedCertificateIsRefused)
{
    const testsupport::TSelfSignedTlsServer tls(Dir.Path());
    if (!tls.Running()) {
        GTEST_SKIP() << tls.Why();
    }

    TProcessResult result = Tool.Run({tls.Url("/feed")});

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    // Wine 8 tells WinHTTP's caller no reason of a failed handshake, where Windows names the
    // untrusted certificate.
    EXPECT_EQ(result.Err, ConnectionError(ToolUnderTest().IsWindows()
                                              ? "Zabezpečené spojení selhalo"
                                              : "Certifikát serveru není důvěryhodný"));
    EXPECT_EQ(Tool.Left(), std::set<std::string>{});
}

TEST_F(PelmoraFeedRun, TwoCopiesAtOnceEachListTheirOwnFeed)
{
    // Each body takes about two seconds, so the two fetches overlap.
    const testsupport::TPacing slow{1, 40};
    Server.ServePaced("/one", testsupport::NamedFeed("one"), slow);
    Server.ServePaced("/two", testsupport::NamedFeed("two"), slow);
    const std::unique_ptr<TChildProcess> first = Tool.Start({Server.Url("/one")});
    const std::unique_ptr<TChildProcess> second = Tool.Start({Server.Url("/two")});
    const std::set<std::string> bothLocks = {".local.xml.lock", ".local.2.xml.lock"};
    const bool sawBoth = WaitUntil([&] {
        const std::set<std::string> left = Tool.Left();
        return std::includes(left.begin(), left.end(), bothLocks.begin(), bothLocks.end());
    });

    TProcessResult one = first->Wait();
    TProcessResult two = second->Wait();

    EXPECT_TRUE(sawBoth) << "the two fetches never ran at the same time";
    EXPECT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_EQ(two.ExitCode, 0) << two.Err;
    EXPECT_EQ(one.Out, "one\t\t\t\n");
    EXPECT_EQ(two.Out, "two\t\t\t\n");
    EXPECT_EQ(Tool.Left(), std::set<std::string>{});
}

TEST_F(PelmoraFeedRun, StartRemovesAKilledRunsFileButNotOneBeingWritten)
{
    SKIP_ON_WINDOWS("a file being written there is one a Windows program holds open, which no "
                    "Linux lock stands for; the Windows work file tests hold one");
    std::filesystem::create_directories(Tool.WorkFolder());
    testsupport::WriteAll(Tool.WorkFolder() + "/.local.xml.K1lled", "partial");
    const THeldFileLock writing(Tool.WorkFolder() + "/.local.xml.Wr1t3s");
    const std::string url = ServeSample(Server, "rss1.xml");

    TProcessResult result = Tool.Run({url});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, Lines(testsupport::kRss1Rows));
    EXPECT_EQ(Tool.Left(), std::set<std::string>{".local.xml.Wr1t3s"});
}

// --- A full disk: the tool's copy on a small file system of its own. ---

// Runs script with sh in a mount namespace of its own (as root, or mapped to root), where it
// may mount what it likes; empty when this machine allows no such namespace.
std::vector<std::string> InMountNamespace(const std::string& script,
                                          const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"--mount"};
    if (geteuid() != 0)
        command.push_back("--map-root-user");
    command.insert(command.end(), {"sh", "-c", script, "sh"});
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

TEST_F(PelmoraFeedRun, FullDiskSaysSoInsteadOfAConnectionError)
{
    SKIP_ON_WINDOWS("the Wine server, outside the mount namespace, opens the program's files");
    const std::string unshare = "/usr/bin/unshare";
    const std::string small = Dir.File("small");
    std::filesystem::create_directory(small);
    const TProcessResult probe =
        RunProgram(unshare, InMountNamespace("mount -t tmpfs tmpfs \"$1\"", {small}));
    if (probe.ExitCode != 0) {
        GTEST_SKIP() << "no mount namespace for a small file system: " << probe.Err;
    }
    // Room for the tool and its lock file, not for the body. Root inside the namespace, the
    // tool keeps its work file in the cache folder, here on the small file system too.
    const auto room = std::filesystem::file_size(Tool.Program()) + 256 * 1024;
    Server.ServeBody("/feed", std::string(4 * 1024 * 1024, 'x'));
    const std::string script =
        "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" && cp \"$3\" \"$2\" &&"
        " { XDG_CACHE_HOME=\"$2/cache\" \"$2/pelmora-feed\" \"$4\"; code=$?;"
        " ls -A \"$2\"; ls -A \"$2/cache/pelmora\"; exit $code; }";

    TProcessResult result = RunProgram(
        unshare,
        InMountNamespace(script, {std::to_string(room), small, Tool.Program(),
                                  Server.Url("/feed")}),
        Tool.Environment());

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "pelmora-feed: Na disku nen\xC3\xAD dost m\xC3\xADsta!\n");
    // Only the tool and the cache folder are left on the full file system: no partial file, no
    // lock.
    EXPECT_EQ(result.Out, "cache\npelmora-feed\n");
}

// --- A folder the tool cannot write: run as a user who really cannot, not as root. ---

constexpr uid_t kNobody = 65534;

std::string SetprivPath()
{
    for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

// The tool copy run as a user without write access to its folder: as nobody through setpriv
// when we are root, else as ourselves with the write bits taken away.
class PelmoraFeedReadOnly : public PelmoraFeedRun {
protected:
    void SetUp() override
    {
        SKIP_ON_WINDOWS("Wine runs only as the owner of its prefix, and maps the Unix rights of "
                        "folders to none of its own");
        FAsRoot = geteuid() == 0;
        if (FAsRoot && SetprivPath().empty()) {
            GTEST_SKIP() << "running as root and setpriv is missing: no way to drop privileges";
        }
        // Let the other user through to the copy, but not write beside it.
        ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(Tool.Folder().c_str(), FAsRoot ? 0755 : 0555), 0);
        std::filesystem::create_directory(Tool.Cache());
        TProcessResult probe = Run({"--timeout"});
        if (probe.ExitCode != 2) {
            GTEST_SKIP() << "the unprivileged user cannot run the copy: " << probe.Err;
        }
    }

    // The cache folder writable by the user the tool runs as, or not.
    void LetTheCacheBeWritten(bool writable)
    {
        if (FAsRoot) {
            ASSERT_EQ(chown(Tool.Cache().c_str(), writable ? kNobody : 0, 0), 0);
        }
        ASSERT_EQ(chmod(Tool.Cache().c_str(), writable ? 0755 : 0555), 0);
    }

    TProcessResult Run(const std::vector<std::string>& args) const
    {
        if (!FAsRoot)
            return Tool.Run(args);
        std::vector<std::string> command = {"--reuid=" + std::to_string(kNobody),
                                            "--regid=" + std::to_string(kNobody),
                                            "--clear-groups", "--", Tool.Program()};
        command.insert(command.end(), args.begin(), args.end());
        return RunProgram(SetprivPath(), command, Tool.Environment());
    }

    bool FAsRoot = false;
};

// --- Where the work file goes for whom: never a system folder, though root may write there. ---

enum class TWorkPlace { Beside, CacheHome, HomeCache };

struct TWorkFolderCase {
    const char* Name;
    // The tool run by nobody (through setpriv), else by root.
    bool AsNobody;
    // The owner and mode of the tool's folder.
    uid_t FolderOwner;
    mode_t FolderMode;
    // XDG_CACHE_HOME set, else empty, which leaves HOME's .cache.
    bool CacheHome;
    TWorkPlace Expected;
};

void PrintTo(const TWorkFolderCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

// Run as root only: root stands for the installed program in /usr/bin, and drops to nobody for
// a folder a user owns.
class PelmoraFeedWorkFolder : public PelmoraFeedRun,
                              public ::testing::WithParamInterface<TWorkFolderCase> {
protected:
    void SetUp() override
    {
        SKIP_ON_WINDOWS("Windows has no folder owners of this kind; the installer test keeps "
                        "Program Files clean");
        if (geteuid() != 0 || SetprivPath().empty()) {
            GTEST_SKIP() << "needs root and setpriv: the cases run as root and as nobody";
        }
        const uid_t user = GetParam().AsNobody ? kNobody : 0;
        ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
        ASSERT_EQ(chown(Tool.Folder().c_str(), GetParam().FolderOwner, 0), 0);
        ASSERT_EQ(chmod(Tool.Folder().c_str(), GetParam().FolderMode), 0);
        for (const std::string& folder : {Tool.Cache(), Home()}) {
            std::filesystem::create_directory(folder);
            ASSERT_EQ(chown(folder.c_str(), user, 0), 0);
        }
    }

    std::string Home() const { return Dir.File("home"); }

    std::string Place(TWorkPlace place) const
    {
        switch (place) {
        case TWorkPlace::Beside:
            return Tool.Folder();
        case TWorkPlace::CacheHome:
            return Tool.Cache() + "/pelmora";
        case TWorkPlace::HomeCache:
            break;
        }
        return Home() + "/.cache/pelmora";
    }

    TProcessResult Run(const std::string& url) const
    {
        const TEnvironment env = {{"HOME", Home()},
                                  {"XDG_CACHE_HOME", GetParam().CacheHome ? Tool.Cache() : ""}};
        if (!GetParam().AsNobody)
            return RunProgram(Tool.Program(), {url}, env);
        return RunProgram(SetprivPath(),
                          {"--reuid=" + std::to_string(kNobody),
                           "--regid=" + std::to_string(kNobody), "--clear-groups", "--",
                           Tool.Program(), url},
                          env);
    }
};

TEST_P(PelmoraFeedWorkFolder, GoesBesideOnlyInAFolderTheUserOwns)
{
    // A body refused after the download leaves the work file where it was written.
    Server.ServeBody("/feed", kUtf32Feed);

    TProcessResult result = Run(Server.Url("/feed"));

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "pelmora-feed: Dokument v kódování UTF-32 nelze načíst\n");
    for (const TWorkPlace place : {TWorkPlace::Beside, TWorkPlace::CacheHome,
                                   TWorkPlace::HomeCache}) {
        const std::string folder = Place(place);
        const std::set<std::string> left =
            std::filesystem::exists(folder)
                ? EntriesBut(folder, place == TWorkPlace::Beside ? "pelmora-feed" : "")
                : std::set<std::string>{};
        EXPECT_EQ(left, place == GetParam().Expected ? std::set<std::string>{"local.xml"}
                                                     : std::set<std::string>{})
            << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Users, PelmoraFeedWorkFolder,
    ::testing::Values(
        // As the program installed in /usr/bin, which root owns and may write.
        TWorkFolderCase{"RootsOwnFolderIsNotUsed", false, 0, 0755, true, TWorkPlace::CacheHome},
        TWorkFolderCase{"RootWithoutCacheHomeUsesHomesCache", false, 0, 0755, false,
                        TWorkPlace::HomeCache},
        // A build tree or an unpacked archive of the user's own.
        TWorkFolderCase{"UsersOwnFolderIsUsed", true, kNobody, 0755, true, TWorkPlace::Beside},
        // Writable, but another user's.
        TWorkFolderCase{"AnotherUsersWritableFolderIsNot", true, 0, 0777, true,
                        TWorkPlace::CacheHome}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PelmoraFeedReadOnly, WorkFileGoesToTheCacheFolder)
{
    LetTheCacheBeWritten(true);
    Server.ServeBody("/feed", "<rss><![CDATA["); // a failed load leaves the work file there

    TProcessResult result = Run({Server.Url("/feed")});

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "pelmora-feed: Unterminated CDATA section on line 1\n");
    EXPECT_EQ(Tool.LeftBeside(), std::set<std::string>{});
    EXPECT_EQ(EntriesBut(Tool.Cache() + "/pelmora"), std::set<std::string>{"local.xml"});
    struct stat status {};
    ASSERT_EQ(stat((Tool.Cache() + "/pelmora").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(PelmoraFeedReadOnly, FeedIsListedFromTheCacheFolder)
{
    LetTheCacheBeWritten(true);
    const std::string url = ServeSample(Server, "rss2-utf8.xml");

    TProcessResult result = Run({url});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, Lines(testsupport::kRss2Rows));
    EXPECT_EQ(Tool.LeftBeside(), std::set<std::string>{});
    EXPECT_EQ(EntriesBut(Tool.Cache() + "/pelmora"), std::set<std::string>{});
}

TEST_F(PelmoraFeedReadOnly, NoFolderToWriteSaysSoInsteadOfAConnectionError)
{
    LetTheCacheBeWritten(false);
    const std::string url = ServeSample(Server, "rss2-utf8.xml");

    TProcessResult result = Run({url});

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "pelmora-feed: Do slo\xC5\xBEky " + Tool.Cache()
                              + "/pelmora nelze zapisovat!\n");
    EXPECT_TRUE(Server.Requests().empty());
}

} // namespace
} // namespace pelmora
