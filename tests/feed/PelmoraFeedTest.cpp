// pelmora-feed run as a child process against the local server: its rows on stdout, its
// messages on stderr, its exit code, and no work file left behind.
#include "tests/support/ChildProcess.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pelmora {
namespace {

using testsupport::ReadAll;
using testsupport::SamplePath;
using testsupport::TScratchDirectory;
using testsupport::RunProgram;
using testsupport::TContentCoding;
using testsupport::TProcessResult;
using testsupport::TRefusingPort;
using testsupport::TTestHttpServer;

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
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TToolCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class PelmoraFeed : public ::testing::TestWithParam<TToolCase> {
protected:
    TProcessResult Run(const std::vector<std::string>& args)
    {
        return RunProgram(PELMORA_FEED_PATH, args, {{"TMPDIR", Tmp.Path()}});
    }

    TTestHttpServer Server;
    TScratchDirectory Tmp;
};

TEST_P(PelmoraFeed, PrintsRowsOrOneMessage)
{
    TProcessResult result = Run({GetParam().Source(Server)});

    EXPECT_EQ(result.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(result.Out, GetParam().Out);
    EXPECT_EQ(result.Err, GetParam().Err);
    // The private work file is gone on every path.
    EXPECT_EQ(Tmp.Entries(), std::set<std::string>{});
}

std::string ServeSample(TTestHttpServer& server, const std::string& name)
{
    server.ServeBody("/" + name, ReadAll(SamplePath(name)));
    return server.Url("/" + name);
}

const std::string kConnectionError = "pelmora-feed: Chyba p\xC5\x99ipojen\xC3\xAD!!\n";

const TToolCase kToolCases[] = {
    {"Rss2", [](auto& s) { return ServeSample(s, "rss2-utf8.xml"); }, 0,
     Lines(testsupport::kRss2Rows), ""},
    {"Rss1", [](auto& s) { return ServeSample(s, "rss1.xml"); }, 0, Lines(testsupport::kRss1Rows),
     ""},
    {"Doctype", [](auto& s) { return ServeSample(s, "doctype.xml"); }, 0, "\t\t\t\n", ""},
    {"Windows1250BytesUntouched", [](auto& s) { return ServeSample(s, "rss2-windows-1250.xml"); },
     0, Lines(testsupport::kWindows1250Rows), ""},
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
     Lines(testsupport::kWindows1250Rows), ""},
    {"CellsAreEscaped",
     [](auto& s) {
         s.ServeBody("/feed", "<rss><channel><title>a\\b</title><description>one<!-- -->two"
                              "</description><link>l\x01m</link></channel></rss>");
         return s.Url("/feed");
     },
     0, "a\\\\b\tone\\r\\ntwo\tl\\x01m\t\n", ""},
    {"EmptyBody", [](auto& s) { s.ServeBody("/feed", ""); return s.Url("/feed"); }, 1, "",
     "pelmora-feed: List index out of bounds (0)\n"},
    {"NotFound", [](auto& s) { return s.Url("/missing"); }, 1, "", kConnectionError},
    {"RefusedPort",
     [](auto&) {
         static TRefusingPort port;
         return "http://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
     },
     1, "", kConnectionError},
    {"RedirectToFile",
     [](auto& s) {
         s.ServeRedirect("/feed", "file://" + SamplePath("rss2-utf8.xml"));
         return s.Url("/feed");
     },
     1, "", kConnectionError},
    {"UnsupportedScheme", [](auto&) { return std::string("ftp://127.0.0.1:1/feed"); }, 1, "",
     kConnectionError},
    {"MissingLocalPath", [](auto&) { return SamplePath("absent.xml"); }, 1, "",
     "pelmora-feed: Cannot open file " + SamplePath("absent.xml") + "\n"},
};

INSTANTIATE_TEST_SUITE_P(Sources, PelmoraFeed, ::testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class PelmoraFeedUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PelmoraFeedUsage, WrongArgumentCountExitsWithTwo)
{
    TProcessResult result = RunProgram(PELMORA_FEED_PATH, GetParam());

    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err.rfind("usage: pelmora-feed SOURCE", 0), 0u) << result.Err;
}

INSTANTIATE_TEST_SUITE_P(Arguments, PelmoraFeedUsage,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"a.xml", "b.xml"}));

} // namespace
} // namespace pelmora
