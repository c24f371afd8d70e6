// The fetch sequence of the window and the tool against the local server: the rows it lists,
// the work file it leaves or removes, and the message for each way it can end early.
#include "feed/FeedFetch.h"
#include "feed/FeedListing.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pelmora {
namespace {

using testsupport::SamplePath;
using testsupport::TScratchDirectory;
using testsupport::TContentCoding;
using testsupport::TTestHttpServer;

// The sequence as its users run it: claim, fetch, load and list.
std::vector<TFeedRow> FetchAndList(TLumXMLParser& parser, const TWorkFile& workFile,
                                   const std::string& url)
{
    FetchWorkFile(url, workFile, nullptr);
    return ListWorkFile(parser, workFile);
}

struct TFetchCase {
    const char* Name;
    // Serves the sample and gives its address.
    std::function<std::string(TTestHttpServer&, const std::string& bytes)> Serve;
    const char* Sample;
    const std::vector<TFeedRow>* Rows;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TFetchCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

std::string ServePlain(TTestHttpServer& server, const std::string& bytes)
{
    server.ServeBody("/feed.xml", bytes);
    return server.Url("/feed.xml");
}

std::string ServeGzip(TTestHttpServer& server, const std::string& bytes)
{
    server.ServeCompressed("/feed.xml", bytes, TContentCoding::Gzip);
    return server.Url("/feed.xml");
}

std::string ServeBehindRedirects(TTestHttpServer& server, const std::string& bytes)
{
    server.ServeRedirect("/start", server.Url("/next"));
    server.ServeRedirect("/next", "/feed.xml");
    return ServePlain(server, bytes);
}

std::string FileAddress(TTestHttpServer&, const std::string&)
{
    return "file://" + SamplePath("rss2-utf8.xml");
}

class FeedFetch : public ::testing::TestWithParam<TFetchCase> {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    TWorkFile WorkFile = TWorkFile::Claim(Dir.Path());
    TLumXMLParser Parser{nullptr};
};

TEST_P(FeedFetch, ListsTheSampleRowsAndDeletesTheWorkFile)
{
    std::string bytes = ReadFileBytes(SamplePath(GetParam().Sample));
    std::string url = GetParam().Serve(Server, bytes);

    EXPECT_EQ(FetchAndList(Parser, WorkFile, url), *GetParam().Rows);

    EXPECT_EQ(Dir.Entries(), std::set<std::string>{".local.xml.lock"});
}

const TFetchCase kFetchCases[] = {
    {"Rss2", ServePlain, "rss2-utf8.xml", &testsupport::kRss2Rows},
    {"Rss1", ServePlain, "rss1.xml", &testsupport::kRss1Rows},
    {"Doctype", ServePlain, "doctype.xml", &testsupport::kDoctypeRows},
    {"Windows1250BytesUntouched", ServePlain, "rss2-windows-1250.xml",
     &testsupport::kWindows1250Rows},
    {"GzipRss2", ServeGzip, "rss2-utf8.xml", &testsupport::kRss2Rows},
    {"Rss2BehindRedirects", ServeBehindRedirects, "rss2-utf8.xml", &testsupport::kRss2Rows},
    {"FileAddress", FileAddress, "rss2-utf8.xml", &testsupport::kRss2Rows},
};

INSTANTIATE_TEST_SUITE_P(Samples, FeedFetch, ::testing::ValuesIn(kFetchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class FeedFetchRuns : public ::testing::Test {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    TWorkFile WorkFile = TWorkFile::Claim(Dir.Path());
    TLumXMLParser Parser{nullptr};
};

TEST_F(FeedFetchRuns, EmptyBodyRaisesTheListIndexErrorAndKeepsTheWorkFile)
{
    Server.ServeBody("/empty.xml", "");

    try {
        FetchAndList(Parser, WorkFile, Server.Url("/empty.xml"));
        FAIL() << "no error raised";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (0)");
    }
    EXPECT_EQ(Dir.Entries(), (std::set<std::string>{".local.xml.lock", "local.xml"}));
}

TEST_F(FeedFetchRuns, SecondFetchReplacesTheFirstFeed)
{
    Server.ServeBody("/one.xml", ReadFileBytes(SamplePath("rss1.xml")));
    Server.ServeBody("/two.xml", ReadFileBytes(SamplePath("rss2-utf8.xml")));

    ASSERT_EQ(FetchAndList(Parser, WorkFile, Server.Url("/one.xml")), testsupport::kRss1Rows);

    EXPECT_EQ(FetchAndList(Parser, WorkFile, Server.Url("/two.xml")), testsupport::kRss2Rows);
}

TEST_F(FeedFetchRuns, PumpSeesTheProgressAndCancelsWithoutAnError)
{
    Server.ServePaced("/feed", std::string(1000, 'x'), testsupport::kTrickle);
    std::vector<TTransferProgress> seen;
    const TFetchPump pump = [&](const TTransferProgress& progress) {
        seen.push_back(progress);
        return progress.Received == 0; // cancels once bytes have come
    };

    try {
        FetchWorkFile(Server.Url("/feed"), WorkFile, pump);
        FAIL() << "the fetch was not cancelled";
    } catch (const EFetchCancelled& cancelled) {
        EXPECT_STREQ(cancelled.what(), "Zru\xC5\xA1" "eno");
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().Received, 1);
    EXPECT_EQ(seen.back().Total, 1000);
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{".local.xml.lock"});
}

// --- Each early end of the fetch, with the message the user is shown. ---

const std::string kConnectionError = "Chyba p\xC5\x99ipojen\xC3\xAD!!";

TTransferLimits ShortLimits()
{
    TTransferLimits limits;
    limits.AverageWindowSeconds = 1;
    limits.TotalSeconds = 2;
    return limits;
}

struct TMessageCase {
    const char* Name;
    // Sets the server (and the work folder) up and gives the address.
    std::function<std::string(TTestHttpServer&, const std::string& folder)> Prepare;
    // The message, with %s standing for the work folder.
    std::string Message;
};

void PrintTo(const TMessageCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class FeedFetchMessage : public ::testing::TestWithParam<TMessageCase> {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
};

TEST_P(FeedFetchMessage, EndsWithTheMessageAndNoFile)
{
    const std::string folder = Dir.File("work");
    std::filesystem::create_directory(folder);
    const TWorkFile workFile = TWorkFile::Claim(folder);
    const std::string url = GetParam().Prepare(Server, folder);
    std::string expected = GetParam().Message;
    if (const size_t at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, folder);

    try {
        FetchWorkFile(url, workFile, nullptr, ShortLimits());
        FAIL() << "the fetch succeeded";
    } catch (const EFetchCancelled&) {
        FAIL() << "a failure reported as a cancel";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
    EXPECT_FALSE(std::filesystem::exists(workFile.Path()));
    if (std::filesystem::exists(folder)) {
        EXPECT_EQ(testsupport::EntriesBut(folder, ".local.xml.lock"), std::set<std::string>{});
    }
}

const TMessageCase kMessageCases[] = {
    {"NotFound", [](auto& s, auto&) { return s.Url("/missing"); }, kConnectionError},
    {"Trickle",
     [](auto& s, auto&) {
         s.ServePaced("/feed", std::string(1000, 'x'), testsupport::kTrickle);
         return s.Url("/feed");
     },
     kConnectionError},
    {"Endless",
     [](auto& s, auto&) { s.ServeEndless("/feed", "<item/>", 4096, 20); return s.Url("/feed"); },
     kConnectionError},
    // The work folder went away after the claim: nothing can be written there.
    {"WorkFolderGone",
     [](auto& s, const std::string& folder) {
         std::filesystem::rename(folder, folder + "-moved");
         s.ServeBody("/feed", testsupport::kOneRowFeed);
         return s.Url("/feed");
     },
     "Do slo\xC5\xBEky %s nelze zapisovat!"},
};

INSTANTIATE_TEST_SUITE_P(Ends, FeedFetchMessage, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
