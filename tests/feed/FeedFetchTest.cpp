// The fetch sequence of the window and the tool against the local server: the rows it lists,
// the work file it leaves or removes, and the message for each way it can end early.
#include "feed/DocumentCharset.h"
#include "feed/FeedFetch.h"
#include "feed/FeedLinks.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"
#if !defined(_WIN32)
#include "tests/support/TlsServer.h"
#endif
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
using testsupport::kWideFeed;
using testsupport::kWideRows;
using testsupport::Utf16Bytes;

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

TEST_F(FeedFetchRuns, EmptyBodyListsNothingWithoutAnErrorAndRemovesTheWorkFile)
{
    Server.ServeBody("/empty.xml", "");
    FetchWorkFile(Server.Url("/empty.xml"), WorkFile, nullptr);

    int rows = 0;
    const TDocumentKind kind =
        ListWorkFile(Parser, WorkFile, TRowCells::Read, [&rows](TFeedRow&) { ++rows; });

    EXPECT_EQ(kind, TDocumentKind::Empty);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(Dir.Entries(), (std::set<std::string>{".local.xml.lock"}));
}

TEST_F(FeedFetchRuns, LoadErrorKeepsTheWorkFile)
{
    Server.ServeBody("/broken.xml", "<rss><channel>\n<![CDATA[never closed");

    try {
        FetchAndList(Parser, WorkFile, Server.Url("/broken.xml"));
        FAIL() << "no error raised";
    } catch (const EParserError& error) {
        EXPECT_STREQ(error.what(), "Unterminated CDATA section on line 2");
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

// The rows as the window and the tool show them: decoded in the document's charset, links
// resolved against its base.
std::vector<TFeedRow> ReaderRows(TLumXMLParser& parser, const TWorkFile& workFile,
                                 const std::string& url)
{
    const TDocumentSource source = FetchWorkFile(url, workFile, nullptr);
    std::vector<TFeedRow> rows;
    ListWorkFileAsRead(parser, workFile, source,
                       [&rows](TFeedRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

testsupport::THttpResponse FeedAnswer(testsupport::THeaders headers, std::string body)
{
    testsupport::THttpResponse response;
    response.Headers = std::move(headers);
    response.Body = std::move(body);
    return response;
}

TEST_F(FeedFetchRuns, RelativeLinksResolveAgainstTheAddressAfterRedirects)
{
    Server.ServeRedirect("/old.xml", "/feeds/new.xml", 301);
    // No declaration: the charset is the header's alone.
    Server.Serve("/feeds/new.xml",
                 FeedAnswer({{"Content-Type", "text/xml; charset=windows-1250"}},
                            "<rss><channel><title>\x9Elu\x9Do\x75\xE8k\xFD</title>"
                            "<link>../site/</link><item><link>item.html</link></item>"
                            "<item><link xml:base=\"/other/\">x?a=1&amp;b=2</link></item>"
                            "<item><link>https://example.org/abs</link></item>"
                            "</channel></rss>"));

    const std::vector<TFeedRow> rows = ReaderRows(Parser, WorkFile, Server.Url("/old.xml"));

    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Title, "žluťoučký");
    EXPECT_EQ(rows[0].Link, Server.Url("/site/"));
    EXPECT_EQ(rows[1].Link, Server.Url("/feeds/item.html"));
    EXPECT_EQ(rows[2].Link, Server.Url("/other/x?a=1&b=2"));
    EXPECT_EQ(rows[3].Link, "https://example.org/abs");
}

TEST_F(FeedFetchRuns, ContentLocationIsTheBaseBeforeTheAddress)
{
    Server.Serve("/feed", FeedAnswer({{"Content-Type", "application/rss+xml"},
                                      {"Content-Location", "archive/2027/feed.xml"}},
                                     "<rss><channel><link>item.html</link></channel></rss>"));

    const std::vector<TFeedRow> rows = ReaderRows(Parser, WorkFile, Server.Url("/feed"));

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Link, Server.Url("/archive/2027/item.html"));
}

// The server's address for path with user:password before its host.
std::string WithLogin(const TTestHttpServer& server, const std::string& path,
                      const std::string& userInfo)
{
    return "http://" + userInfo + "@127.0.0.1:" + std::to_string(server.Port()) + path;
}

TEST_F(FeedFetchRuns, LoginInTheAddressIsSentDecoded)
{
    Server.ServeWithLogin("/private.xml", ReadFileBytes(SamplePath("rss2-utf8.xml")), "jan",
                          "p@ss w:rd");

    const std::string url = WithLogin(Server, "/private.xml", "jan:p%40ss%20w:rd");
    EXPECT_EQ(FetchAndList(Parser, WorkFile, url), testsupport::kRss2Rows);
}

// --- A web page that names its feeds stands for the first of them. ---

std::string PageNaming(const std::string& links)
{
    return "<!DOCTYPE html><html><head><title>Blog</title>" + links
           + "</head><body><p>Hello<br></body></html>";
}

testsupport::THttpResponse HtmlAnswer(std::string body)
{
    return FeedAnswer({{"Content-Type", "text/html; charset=utf-8"}}, std::move(body));
}

TEST_F(FeedFetchRuns, PageLeadsToItsFirstFeedWithThePortKept)
{
    Server.ServeRedirect("/", "/blog/", 301);
    Server.Serve("/blog/",
                 HtmlAnswer(PageNaming(
                     R"(<link rel="alternate" type="application/rss+xml" href="feed.xml" )"
                     R"(title="Články"><link rel=alternate type=application/atom+xml )"
                     R"(href="/atom?a=1&amp;b=2" title="Atom">)")));
    Server.ServeBody("/blog/feed.xml", ReadFileBytes(SamplePath("rss2-utf8.xml")));
    std::vector<std::vector<TPageFeed>> heard;

    const TFetchedDocument fetched =
        FetchFeedWorkFile(Server.Url("/"), WorkFile, nullptr, DefaultTransferLimits(),
                          kFetchStepMs, [&heard](const auto& feeds) { heard.push_back(feeds); });

    const std::vector<TPageFeed> feeds = {{Server.Url("/blog/feed.xml"), "Články"},
                                          {Server.Url("/atom?a=1&b=2"), "Atom"}};
    EXPECT_EQ(fetched.PageFeeds, feeds);
    EXPECT_EQ(heard, std::vector<std::vector<TPageFeed>>{feeds});
    EXPECT_EQ(fetched.Source.Address, Server.Url("/blog/feed.xml"));
    EXPECT_EQ(ListWorkFile(Parser, WorkFile), testsupport::kRss2Rows);
    std::vector<std::string> asked;
    for (const auto& request : Server.Requests())
        asked.push_back(request.Target);
    EXPECT_EQ(asked, (std::vector<std::string>{"/", "/blog/", "/blog/feed.xml"}));
}

TEST_F(FeedFetchRuns, PageFoundOnAPageIsNotFollowed)
{
    Server.Serve("/", HtmlAnswer(PageNaming(
                          R"(<link rel="alternate" type="application/rss+xml" href="/more">)")));
    Server.Serve("/more", HtmlAnswer(PageNaming(
                              R"(<link rel="alternate" type="application/rss+xml" href="/f">)")));
    Server.ServeBody("/f", ReadFileBytes(SamplePath("rss2-utf8.xml")));

    const TFetchedDocument fetched =
        FetchFeedWorkFile(Server.Url("/"), WorkFile, nullptr, DefaultTransferLimits());

    EXPECT_EQ(fetched.PageFeeds, (std::vector<TPageFeed>{{Server.Url("/more"), ""}}));
    EXPECT_EQ(fetched.Source.Address, Server.Url("/more"));
    EXPECT_EQ(Server.Requests().size(), 2u);
    EXPECT_EQ(ListWorkFile(Parser, WorkFile, TRowCells::Read, [](TFeedRow&) {}),
              TDocumentKind::NoFeed);
}

TEST_F(FeedFetchRuns, PageWithoutFeedsAndFeedServedAsHtmlAreListedThemselves)
{
    Server.Serve("/page", HtmlAnswer(PageNaming(R"(<link rel="stylesheet" href="/s.css">)")));
    Server.Serve("/feed", HtmlAnswer("<rss><channel><link rel=\"alternate\" "
                                     "type=\"application/rss+xml\" href=\"/x\"/>"
                                     "<item><title>A</title></item></channel></rss>"));

    const TFetchedDocument page =
        FetchFeedWorkFile(Server.Url("/page"), WorkFile, nullptr, DefaultTransferLimits());
    EXPECT_TRUE(page.PageFeeds.empty());
    EXPECT_EQ(ListWorkFile(Parser, WorkFile, TRowCells::Read, [](TFeedRow&) {}),
              TDocumentKind::NoFeed);

    const TFetchedDocument feed =
        FetchFeedWorkFile(Server.Url("/feed"), WorkFile, nullptr, DefaultTransferLimits());
    EXPECT_TRUE(feed.PageFeeds.empty());
    EXPECT_EQ(ListWorkFile(Parser, WorkFile, TRowCells::Read, [](TFeedRow&) {}),
              TDocumentKind::Feed);
    EXPECT_EQ(Server.Requests().size(), 2u);
}

TEST_F(FeedFetchRuns, FeedThatCannotBeFetchedLeavesNoPageBehind)
{
    Server.Serve("/", HtmlAnswer(PageNaming(
                          R"(<link rel="alternate" type="application/rss+xml" href="/gone">)")));
    size_t heard = 0;

    EXPECT_THROW(FetchFeedWorkFile(Server.Url("/"), WorkFile, nullptr, DefaultTransferLimits(),
                                   kFetchStepMs, [&heard](const auto& feeds) {
                                       heard = feeds.size();
                                   }),
                 EFetchFailed);
    EXPECT_EQ(heard, 1u);
    EXPECT_EQ(Dir.Entries(), (std::set<std::string>{".local.xml.lock"}));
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

// --- Why a fetch failed: the kind, the status and what the status bar says. ---

TTransferLimits ReasonLimits()
{
    TTransferLimits limits = ShortLimits();
    limits.ConnectTimeoutSeconds = 1;
    limits.MaxRedirects = 3;
    return limits;
}

TTransferLimits SmallBodyLimits()
{
    TTransferLimits limits = ReasonLimits();
    limits.MaxBodyBytes = 1000;
    return limits;
}

struct TReasonCase {
    const char* Name;
    // Sets the server up and gives the address; the ports it needs live as long as the test.
    std::function<std::string(TTestHttpServer&)> Prepare;
    TTransferFailure Failure;
    long HttpStatus;
    std::string StatusText;
    TTransferLimits Limits = ReasonLimits();
};

void PrintTo(const TReasonCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class FeedFetchReason : public ::testing::TestWithParam<TReasonCase> {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
};

// Each step of the fetch raises EFetchFailed with the connection error and the reason.
void ExpectReason(const std::string& url, const TWorkFile& workFile,
                  const TTransferLimits& limits, TTransferFailure failure, long httpStatus,
                  const std::string& statusText)
{
    try {
        FetchWorkFile(url, workFile, nullptr, limits);
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const EFetchFailed& failed) {
        EXPECT_EQ(std::string(failed.what()), kConnectionError);
        EXPECT_EQ(failed.Failure(), failure);
        EXPECT_EQ(failed.HttpStatus(), httpStatus);
        EXPECT_EQ(failed.StatusText(), statusText);
    }
    EXPECT_FALSE(std::filesystem::exists(workFile.Path()));
}

TEST_P(FeedFetchReason, SaysWhyBesideTheConnectionError)
{
    const TWorkFile workFile = TWorkFile::Claim(Dir.Path());
    ExpectReason(GetParam().Prepare(Server), workFile, GetParam().Limits, GetParam().Failure,
                 GetParam().HttpStatus, GetParam().StatusText);
}

std::string ServeStatus(TTestHttpServer& server, int status)
{
    server.ServeBody("/feed", "<html>error page</html>", status);
    return server.Url("/feed");
}

std::string ServeLogin(TTestHttpServer& server)
{
    server.ServeWithLogin("/private", "<rss><channel/></rss>", "reader", "s3cret");
    return server.Url("/private");
}

template <class TPort>
std::string PortUrl(const std::string& scheme)
{
    static TPort port;
    return scheme + "://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
}

const TReasonCase kReasonCases[] = {
    {"NotFound", [](auto& s) { return s.Url("/missing"); }, TTransferFailure::HttpStatus, 404,
     "Server odpověděl: 404 Not Found"},
    {"ServerError", [](auto& s) { return ServeStatus(s, 500); }, TTransferFailure::HttpStatus,
     500, "Server odpověděl: 500 Internal Server Error"},
    {"Unavailable", [](auto& s) { return ServeStatus(s, 503); }, TTransferFailure::HttpStatus,
     503, "Server odpověděl: 503 Service Unavailable"},
    {"UnregisteredStatus", [](auto& s) { return ServeStatus(s, 599); },
     TTransferFailure::HttpStatus, 599, "Server odpověděl: 599"},
    {"LoginMissing", [](auto& s) { return ServeLogin(s); }, TTransferFailure::LoginRequired,
     401, "Server vyžaduje přihlášení"},
    {"LoginWrong",
     [](auto& s) { ServeLogin(s); return WithLogin(s, "/private", "reader:wrong"); },
     TTransferFailure::LoginRequired, 401, "Server vyžaduje přihlášení"},
    {"ProxyLoginIsTheServersAnswer", [](auto& s) { return ServeStatus(s, 407); },
     TTransferFailure::HttpStatus, 407, "Server odpověděl: 407 Proxy Authentication Required"},
    {"RefusedPort", [](auto&) { return PortUrl<testsupport::TRefusingPort>("http"); },
     TTransferFailure::ConnectionRefused, 0, "Server odmítl spojení"},
    // The reserved top-level name never resolves, and fails at once without a network.
    {"UnknownHost", [](auto&) { return std::string("http://nonexistent.invalid/feed"); },
     TTransferFailure::HostNotFound, 0, "Server nenalezen: neznámé jméno serveru"},
    {"ConnectTimeOut", [](auto&) { return PortUrl<testsupport::TSilentPort>("http"); },
     TTransferFailure::ConnectTimedOut, 0, "Server neodpověděl včas: spojení se nenavázalo"},
    {"TotalTimeOut",
     [](auto& s) { s.ServeEndless("/feed", "<item/>", 100, 20); return s.Url("/feed"); },
     TTransferFailure::TimedOut, 200, "Stahování trvá příliš dlouho: vypršel časový limit"},
    {"TooSlow",
     [](auto& s) {
         s.ServePaced("/feed", std::string(500, 'x'), testsupport::kTrickle);
         return s.Url("/feed");
     },
     TTransferFailure::TooSlow, 200, "Stahování je příliš pomalé"},
    {"TooLargeAnnounced",
     [](auto& s) { s.ServeBody("/feed", std::string(5000, 'x')); return s.Url("/feed"); },
     TTransferFailure::TooLarge, 200, "Soubor je příliš velký", SmallBodyLimits()},
    {"TooLargeUnannounced",
     [](auto& s) {
         s.ServePaced("/feed", std::string(5000, 'x'), testsupport::TPacing{}, false);
         return s.Url("/feed");
     },
     TTransferFailure::TooLarge, 200, "Soubor je příliš velký", SmallBodyLimits()},
    {"RedirectLoop",
     [](auto& s) { s.ServeRedirect("/feed", "/feed"); return s.Url("/feed"); },
     TTransferFailure::TooManyRedirects, 302, "Příliš mnoho přesměrování"},
    {"RedirectToFile",
     [](auto& s) {
         s.ServeRedirect("/feed", "file://" + SamplePath("rss1.xml"));
         return s.Url("/feed");
     },
     TTransferFailure::RedirectRefused, 302, "Přesměrování na jiný druh adresy odmítnuto"},
    {"UnsupportedScheme", [](auto&) { return std::string("gopher://127.0.0.1/feed"); },
     TTransferFailure::UnsupportedAddress, 0, "Nepodporovaná adresa"},
    {"NoHostInAddress", [](auto&) { return std::string("http://"); },
     TTransferFailure::UnsupportedAddress, 0, "Nepodporovaná adresa"},
    {"MissingFile", [](auto&) { return "file://" + SamplePath("absent.xml"); },
     TTransferFailure::FileNotFound, 0, "Soubor nenalezen"},
    {"FileAddressOfAFolder", [](auto&) { return "file://" + SamplePath(""); },
     TTransferFailure::NotRegularFile, 0, "Zdroj není obyčejný soubor"},
#if !defined(_WIN32)
    {"FileAddressOfADevice", [](auto&) { return std::string("file:///dev/urandom"); },
     TTransferFailure::NotRegularFile, 0, "Zdroj není obyčejný soubor"},
#endif
    {"HangUpUnanswered", [](auto&) { return PortUrl<testsupport::THangUpPort>("http"); },
     TTransferFailure::NoResponse, 0, "Server neposlal žádnou odpověď"},
    // TLS spoken to a port that hangs up on it: a failed handshake, no certificate seen.
    {"TlsToAPlainPort", [](auto&) { return PortUrl<testsupport::THangUpPort>("https"); },
     TTransferFailure::SecureChannelFailed, 0, "Zabezpečené spojení selhalo"},
};

INSTANTIATE_TEST_SUITE_P(Ends, FeedFetchReason, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Feeds in UTF-16: turned into UTF-8 before the load, whichever way they come. ---

struct TWideCase {
    const char* Name;
    bool Little;
    bool Mark;
    // The declaration before the feed, UTF-16 too; none when empty.
    std::u16string Declaration;
    // What the work file declares once converted.
    std::string Declared;
};

void PrintTo(const TWideCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class FeedFetchUtf16 : public FeedFetchRuns, public ::testing::WithParamInterface<TWideCase> {
protected:
    std::string Bytes() const
    {
        return Utf16Bytes(GetParam().Declaration + kWideFeed, GetParam().Little,
                          GetParam().Mark);
    }

    // Fetches url, checks the work file's declaration and charset, lists it.
    void ExpectListed(const std::string& url)
    {
        FetchWorkFile(url, WorkFile, nullptr);
        const std::string charset = ReadDeclaredCharset(WorkFile.Path());
        EXPECT_EQ(charset, GetParam().Declared);
        EXPECT_EQ(TFeedTextDecoder(charset).Charset(), "UTF-8");
        EXPECT_EQ(ListWorkFile(Parser, WorkFile), kWideRows);
        EXPECT_EQ(Dir.Entries(), std::set<std::string>{".local.xml.lock"});
    }
};

TEST_P(FeedFetchUtf16, OverHttpIsListedAsUtf8)
{
    Server.ServeBody("/feed.xml", Bytes());
    ExpectListed(Server.Url("/feed.xml"));
}

TEST_P(FeedFetchUtf16, FromAFileAddressIsListedAsUtf8)
{
    const TScratchDirectory source;
    const std::string path = source.Write("wide.xml", Bytes());
    ExpectListed(path.starts_with("/") ? "file://" + path : "file:///" + path);
}

const std::u16string kDeclaredUtf16 = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";

const TWideCase kWideCases[] = {
    {"LittleEndianWithMark", true, true, kDeclaredUtf16, "UTF-8"},
    {"BigEndianWithMark", false, true, kDeclaredUtf16, "UTF-8"},
    {"LittleEndianDeclared", true, false,
     u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n", "UTF-8"},
    {"BigEndianDeclared", false, false, u"<?xml version='1.0' encoding='UTF-16BE'?>\n",
     "UTF-8"},
    {"LittleEndianMarkWithoutDeclaration", true, true, u"", ""},
    {"BigEndianNeitherMarkNorDeclaration", false, false, u"", ""},
};

INSTANTIATE_TEST_SUITE_P(Forms, FeedFetchUtf16, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FeedFetchRuns, Utf32IsRefusedAndTheWorkFileKept)
{
    std::string bytes = "\xFF\xFE";
    bytes += std::string("\0\0", 2);
    for (const char c : std::string("<rss/>"))
        bytes += std::string(1, c) + std::string(3, '\0');
    Server.ServeBody("/feed.xml", bytes);

    try {
        FetchAndList(Parser, WorkFile, Server.Url("/feed.xml"));
        FAIL() << "no error raised";
    } catch (const EFetchFailed&) {
        FAIL() << "a transfer failure";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Dokument v kódování UTF-32 nelze načíst");
    }
    EXPECT_EQ(Dir.Entries(), (std::set<std::string>{".local.xml.lock", "local.xml"}));
}

TEST_F(FeedFetchReason, SelfSignedCertificateIsNotTrusted)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the self-signed server runs openssl as a child process, which has no "
                    "Windows form here";
#else
    const testsupport::TSelfSignedTlsServer server(Dir.Path());
    if (!server.Running())
        GTEST_SKIP() << "no TLS server: " << server.Why();
    const TWorkFile workFile = TWorkFile::Claim(Dir.Path());
    ExpectReason(server.Url("/feed.xml"), workFile, ReasonLimits(),
                 TTransferFailure::CertificateUntrusted, 0,
                 "Certifikát serveru není důvěryhodný");
#endif
}

} // namespace
} // namespace pelmora
