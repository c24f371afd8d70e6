// The download routine against a real local HTTP server: what arrives, what is refused, and
// that a failure leaves the target as it was and no temporary file behind.
#include "feed/Download.h"
#include "tests/feed/DownloadTestSupport.h"
#include "tests/feed/SampleFeeds.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace pelmora {
namespace {

using testfeeds::ReadAll;
using testfeeds::SamplePath;
using testfeeds::TScratchDirectory;
using testfeeds::WriteAll;
using testsupport::TContentCoding;
using testsupport::THttpResponse;
using testsupport::TRefusingPort;
using testsupport::TTestHttpServer;

// Small body shared by the cases where only the transfer matters, so a target holding these bytes
// shows that the whole body arrived.
const std::string kFeed = "<rss><channel><title>served</title></channel></rss>\n";

TDownloadLimits LimitsWithMaxBody(int64_t maxBodyBytes)
{
    // Fields not set here keep the values a fresh TDownloadLimits starts with, so a case built
    // from this differs from the others in body size alone.
    TDownloadLimits limits;
    limits.MaxBodyBytes = maxBodyBytes;
    return limits;
}

// Serves redirects /hop1 ... /hopN, the last of them to /feed.
std::string ServeRedirectChain(TTestHttpServer& server, int hops)
{
    // With hops = 3 this serves /hop1 to /hop2, /hop2 to /hop3 and /hop3 to /feed: three
    // redirects, then the body. The hop count is therefore exactly the number of redirects a
    // download has to follow.
    for (int hop = 1; hop <= hops; ++hop) {
        std::string next = hop == hops ? "/feed" : "/hop" + std::to_string(hop + 1);
        server.ServeRedirect("/hop" + std::to_string(hop), server.Url(next));
    }
    server.ServeBody("/feed", kFeed);
    return server.Url("/hop1");
}

// One row of a parameter table. Prepare is a function rather than a ready address because the
// server, and with it the port in the address, exists only once the fixture of the running test
// has been built.
struct TDownloadCase {
    const char* Name;
    // Sets the server up and gives the address to fetch.
    std::function<std::string(TTestHttpServer&)> Prepare;
    TDownloadLimits Limits;
};

// Names the case when an expectation fails, instead of dumping its bytes.
void PrintTo(const TDownloadCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

// Each test gets its own server and directory. Dir must stay declared before Target, whose
// initializer calls it; members are initialized in declaration order.
class DownloadTest : public ::testing::TestWithParam<TDownloadCase> {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    std::string Target = Dir.File("local.xml");
};

// --- Transfers that succeed: the body replaces the target, nothing else is left. ---

struct TSuccessCase : TDownloadCase {
    std::string Body;
};

// Repeats the members of DownloadTest because the parameter type differs: this one also carries
// the expected body.
class DownloadSucceeds : public ::testing::TestWithParam<TSuccessCase> {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    std::string Target = Dir.File("local.xml");
};

TEST_P(DownloadSucceeds, ReplacesTheTargetWithTheBody)
{
    // Starting from an existing file proves replacement. It also gives the EmptyBody case its
    // meaning, since ReadAll returns "" only if the older text is gone.
    WriteAll(Target, "an older feed");
    std::string url = GetParam().Prepare(Server);
    // Filled beforehand so that the check below proves a success empties the string, not merely
    // that it leaves it alone.
    std::string error = "not cleared";

    ASSERT_TRUE(DownloadToFile(url, Target, GetParam().Limits, &error)) << error;

    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadAll(Target), GetParam().Body);
    // The exact set of names catches a leftover temporary file as well as a missing target.
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
}

// 307200 bytes. It must stay above kSuccessCases, which copies it into the expected bodies while
// the file's globals are initialized from top to bottom.
const std::string kLargeBody(300 * 1024, 'x');

const TSuccessCase kSuccessCases[] = {
    {{"PlainBody", [](auto& s) { s.ServeBody("/feed", kFeed); return s.Url("/feed"); }, {}},
     kFeed},
    {{"EmptyBody", [](auto& s) { s.ServeBody("/feed", ""); return s.Url("/feed"); }, {}}, ""},
    {{"LargeBody", [](auto& s) { s.ServeBody("/feed", kLargeBody); return s.Url("/feed"); },
      {}},
     kLargeBody},
    {{"BodyWithoutLength",
      [](auto& s) {
          THttpResponse response;
          response.Body = kFeed;
          // Without an announced length, the client has to take the body as it comes.
          response.SendLength = false;
          s.Serve("/feed", response);
          return s.Url("/feed");
      },
      {}},
     kFeed},
    {{"RedirectChainToHttp", [](auto& s) { return ServeRedirectChain(s, 3); }, {}}, kFeed},
    {{"RelativeAndPermanentRedirects",
      [](auto& s) {
          // The locations are bare paths, so each has to be resolved against the address that sent
          // it. The two codes cover a permanent redirect and a temporary one.
          s.ServeRedirect("/old", "/moved", 301);
          s.ServeRedirect("/moved", "/feed", 307);
          s.ServeBody("/feed", kFeed);
          return s.Url("/old");
      },
      {}},
     kFeed},
    {{"TenRedirectsAreAllowed", [](auto& s) { return ServeRedirectChain(s, 10); }, {}}, kFeed},
    {{"GzipBody",
      [](auto& s) {
          s.ServeCompressed("/feed", kLargeBody, TContentCoding::Gzip);
          return s.Url("/feed");
      },
      {}},
     kLargeBody},
    {{"DeflateBody",
      [](auto& s) {
          s.ServeCompressed("/feed", kFeed, TContentCoding::Deflate);
          return s.Url("/feed");
      },
      {}},
     kFeed},
    {{"BodyOfExactlyTheLimit",
      [](auto& s) { s.ServeBody("/feed", std::string(1000, 'a')); return s.Url("/feed"); },
      LimitsWithMaxBody(1000)},
     std::string(1000, 'a')},
    {{"FileAddress", [](auto&) { return "file://" + SamplePath("rss2-utf8.xml"); }, {}},
     ReadAll(SamplePath("rss2-utf8.xml"))},
};

// The case name becomes part of the test name, so names in a table must be unique and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Transfers, DownloadSucceeds, ::testing::ValuesIn(kSuccessCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Transfers that fail: false, a reason, the target untouched, no file left behind. ---

class DownloadFails : public DownloadTest {};

TEST_P(DownloadFails, LeavesNoFileWhenThereWasNone)
{
    std::string url = GetParam().Prepare(Server);
    std::string error;

    // The target does not exist yet, so even an empty file created by the failed attempt would
    // show up in the entries below.
    EXPECT_FALSE(DownloadToFile(url, Target, GetParam().Limits, &error));

    EXPECT_NE(error, "");
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{});
}

TEST_P(DownloadFails, KeepsAnExistingTargetAsItWas)
{
    WriteAll(Target, "the previous feed");
    std::string url = GetParam().Prepare(Server);

    // Also covers a call that leaves out the error string.
    EXPECT_FALSE(DownloadToFile(url, Target, GetParam().Limits));

    EXPECT_EQ(ReadAll(Target), "the previous feed");
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
}

TDownloadLimits StallLimits()
{
    TDownloadLimits limits;
    // One second keeps the StalledServer case short.
    limits.LowSpeedSeconds = 1;
    return limits;
}

// One refusing port serves the whole run; the cases only need its number.
std::string RefusedAddress()
{
    // Created on the first call and kept until the process ends, so the number stays reserved for
    // every later use.
    static TRefusingPort port;
    return "http://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
}

// Several rows are the near side of a success above: eleven redirects against ten, 1001 bytes
// against a limit of 1000. Change such pairs together, or the boundary is no longer pinned from
// both sides.
const TDownloadCase kFailureCases[] = {
    {"NotFound", [](auto& s) { return s.Url("/missing"); }, {}},
    {"ServerError", [](auto& s) { s.ServeBody("/feed", kFeed, 500); return s.Url("/feed"); }, {}},
    {"ClientErrorWithBody",
     [](auto& s) { s.ServeBody("/feed", kFeed, 410); return s.Url("/feed"); }, {}},
    {"RefusedPort", [](auto&) { return RefusedAddress(); }, {}},
    {"ElevenRedirects", [](auto& s) { return ServeRedirectChain(s, 11); }, {}},
    {"RedirectToFile",
     [](auto& s) {
         // The same file downloads when addressed directly in the FileAddress case, so a failure
         // here comes from reaching it through a redirect.
         s.ServeRedirect("/feed", "file://" + SamplePath("rss2-utf8.xml"));
         return s.Url("/feed");
     },
     {}},
    {"RedirectToFtp",
     [](auto& s) {
         s.ServeRedirect("/feed", "ftp://127.0.0.1:" + std::to_string(s.Port()) + "/feed");
         return s.Url("/feed");
     },
     {}},
    {"FtpScheme", [](auto& s) { return "ftp://127.0.0.1:" + std::to_string(s.Port()) + "/"; },
     {}},
    {"DictScheme", [](auto& s) { return "dict://127.0.0.1:" + std::to_string(s.Port()) + "/"; },
     {}},
    {"MissingLocalFile", [](auto&) { return "file://" + SamplePath("no-such-feed.xml"); }, {}},
    {"BodyOverTheLimit",
     [](auto& s) { s.ServeBody("/feed", std::string(1001, 'a')); return s.Url("/feed"); },
     LimitsWithMaxBody(1000)},
    {"BodyOverTheLimitWithoutLength",
     [](auto& s) {
         THttpResponse response;
         response.Body = std::string(1001, 'a');
         // No length is announced, so the excess byte can be noticed only by counting what
         // arrives.
         response.SendLength = false;
         s.Serve("/feed", response);
         return s.Url("/feed");
     },
     LimitsWithMaxBody(1000)},
    {"GzipInflatingOverTheLimit",
     [](auto& s) {
         // 1001 equal bytes compress to far fewer than 1000, so this fails only if the limit
         // counts the decoded bytes.
         s.ServeCompressed("/feed", std::string(1001, 'a'), TContentCoding::Gzip);
         return s.Url("/feed");
     },
     LimitsWithMaxBody(1000)},
    {"LocalFileOverTheLimit", [](auto&) { return "file://" + SamplePath("rss2-utf8.xml"); },
     LimitsWithMaxBody(100)},
    {"StalledServer",
     [](auto& s) { s.ServeStall("/feed", ""); return s.Url("/feed"); },
     StallLimits()},
};

INSTANTIATE_TEST_SUITE_P(Transfers, DownloadFails, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- What the server sees, and the limits used when none are given. ---

class DownloadRequest : public ::testing::Test {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    std::string Target = Dir.File("local.xml");
};

TEST_F(DownloadRequest, NamesPelmoraAndOffersGzipAndDeflate)
{
    Server.ServeBody("/feed", kFeed);

    ASSERT_TRUE(DownloadToFile(Server.Url("/feed"), Target));

    auto requests = Server.Requests();
    // Stops the test here if the count is wrong, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Target, "/feed");
    // The two literals are joined at compile time, so PELMORA_VERSION has to expand to a string
    // literal.
    EXPECT_EQ(requests[0].Header("User-Agent"), "Pelmora/" PELMORA_VERSION);
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "gzip, deflate");
}

TEST_F(DownloadRequest, RefusedRedirectIsNotFollowed)
{
    Server.ServeRedirect("/feed", "ftp://127.0.0.1:" + std::to_string(Server.Port()) + "/x");

    EXPECT_FALSE(DownloadToFile(Server.Url("/feed"), Target));

    // The redirect points back at this same server's port; the single request counted is the
    // original one for /feed.
    EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(DownloadRequest, FollowsTheRedirectLimitItIsGiven)
{
    std::string url = ServeRedirectChain(Server, 3);
    TDownloadLimits limits;
    // The chain needs three redirects, so a limit of 2 fails and 3 succeeds against the same
    // server.
    limits.MaxRedirects = 2;

    EXPECT_FALSE(DownloadToFile(url, Target, limits));
    limits.MaxRedirects = 3;
    EXPECT_TRUE(DownloadToFile(url, Target, limits));
}

// Restores the process-wide limits however a test ends.
class TDefaultLimitsGuard {
public:
    // Copies the limits in force at construction; the destructor puts them back, also when an
    // ASSERT leaves the test early.
    TDefaultLimitsGuard() : FSaved(DefaultDownloadLimits()) {}
    ~TDefaultLimitsGuard() { SetDefaultDownloadLimits(FSaved); }
    TDefaultLimitsGuard(const TDefaultLimitsGuard&) = delete;
    TDefaultLimitsGuard& operator=(const TDefaultLimitsGuard&) = delete;

private:
    TDownloadLimits FSaved;
};

TEST_F(DownloadRequest, UsesTheDefaultLimitsWhenNoneAreGiven)
{
    TDefaultLimitsGuard guard;
    Server.ServeBody("/feed", std::string(11, 'a'));
    // Shows that 11 bytes pass under the original defaults, so the later failure is due to the new
    // limit of 10.
    ASSERT_TRUE(DownloadToFile(Server.Url("/feed"), Target));

    SetDefaultDownloadLimits(LimitsWithMaxBody(10));

    EXPECT_EQ(DefaultDownloadLimits().MaxBodyBytes, 10);
    EXPECT_FALSE(DownloadToFile(Server.Url("/feed"), Target));
}

TEST_F(DownloadRequest, TargetInAMissingDirectoryFails)
{
    Server.ServeBody("/feed", kFeed);
    std::string error;

    EXPECT_FALSE(DownloadToFile(Server.Url("/feed"), Dir.File("absent/local.xml"), &error));

    EXPECT_NE(error, "");
    // The failure has to come before anything is sent to the server.
    EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(DownloadRequest, TargetInTheWorkingDirectoryNeedsNoFolder)
{
    Server.ServeBody("/feed", kFeed);
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());

    bool downloaded = DownloadToFile(Server.Url("/feed"), "local.xml");

    // The working directory belongs to the whole process, so it is restored before the checks and
    // the result is held in a variable until then.
    std::filesystem::current_path(before);
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(ReadAll(Target), kFeed);
}

} // namespace
} // namespace pelmora
