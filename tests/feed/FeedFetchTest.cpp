// Fetching a feed from the local server and listing it, as the window and the tool do.
#include "feed/FeedListing.h"
#include "feed/Download.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/feed/DownloadTestSupport.h"
#include "tests/feed/SampleFeeds.h"
#include "tests/support/TestHttpServer.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelmora {
namespace {

using testfeeds::SamplePath;
using testfeeds::TScratchDirectory;
using testsupport::TContentCoding;
using testsupport::TTestHttpServer;

std::vector<TFeedRow> LoadAndList(TLumXMLParser& parser, const std::string& fileName)
{
    parser.LoadFromFile(fileName);
    return ListFeed(*parser.Root());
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
    std::string WorkFile = Dir.File("local.xml");
    TLumXMLParser Parser{nullptr};
};

TEST_P(FeedFetch, ListsTheSampleRows)
{
    std::string bytes = ReadFileBytes(SamplePath(GetParam().Sample));
    std::string url = GetParam().Serve(Server, bytes);
    std::string error;

    ASSERT_TRUE(DownloadToFile(url, WorkFile, &error)) << error;

    EXPECT_EQ(LoadAndList(Parser, WorkFile), *GetParam().Rows);
}

const TFetchCase kFetchCases[] = {
    {"Rss2", ServePlain, "rss2-utf8.xml", &testfeeds::kRss2Rows},
    {"Rss1", ServePlain, "rss1.xml", &testfeeds::kRss1Rows},
    {"Doctype", ServePlain, "doctype.xml", &testfeeds::kDoctypeRows},
    {"Windows1250BytesUntouched", ServePlain, "rss2-windows-1250.xml",
     &testfeeds::kWindows1250Rows},
    {"GzipRss2", ServeGzip, "rss2-utf8.xml", &testfeeds::kRss2Rows},
    {"Rss2BehindRedirects", ServeBehindRedirects, "rss2-utf8.xml", &testfeeds::kRss2Rows},
    {"FileAddress", FileAddress, "rss2-utf8.xml", &testfeeds::kRss2Rows},
};

INSTANTIATE_TEST_SUITE_P(Samples, FeedFetch, ::testing::ValuesIn(kFetchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class FeedFetchRuns : public ::testing::Test {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    std::string WorkFile = Dir.File("local.xml");
    TLumXMLParser Parser{nullptr};
};

TEST_F(FeedFetchRuns, EmptyBodyRaisesTheListIndexError)
{
    Server.ServeBody("/empty.xml", "");
    ASSERT_TRUE(DownloadToFile(Server.Url("/empty.xml"), WorkFile));

    try {
        LoadAndList(Parser, WorkFile);
        FAIL() << "no error raised";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (0)");
    }
}

TEST_F(FeedFetchRuns, SecondFetchReplacesTheFirstFeed)
{
    Server.ServeBody("/one.xml", ReadFileBytes(SamplePath("rss1.xml")));
    Server.ServeBody("/two.xml", ReadFileBytes(SamplePath("rss2-utf8.xml")));

    ASSERT_TRUE(DownloadToFile(Server.Url("/one.xml"), WorkFile));
    ASSERT_EQ(LoadAndList(Parser, WorkFile), testfeeds::kRss1Rows);
    ASSERT_TRUE(DownloadToFile(Server.Url("/two.xml"), WorkFile));

    EXPECT_EQ(LoadAndList(Parser, WorkFile), testfeeds::kRss2Rows);
}

} // namespace
} // namespace pelmora
