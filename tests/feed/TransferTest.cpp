// The transfer moved on step by step against the paced local server: the average-rate and
// total limits, a cancel, the progress it reports, and the partial file on every end.
#include "feed/Transfer.h"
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

using testsupport::HoldsTemporaryFileOf;
using testsupport::kTrickle;
using testsupport::ReadAll;
using testsupport::TPacing;
using testsupport::TScratchDirectory;
using testsupport::TTestHttpServer;
using testsupport::WriteAll;

// The program's limits with the time limits shortened so that each case ends in seconds.
TTransferLimits ShortLimits(long averageWindowSeconds, long totalSeconds)
{
    TTransferLimits limits;
    limits.AverageWindowSeconds = averageWindowSeconds;
    limits.TotalSeconds = totalSeconds;
    return limits;
}

// Every progress report of a transfer, one per step.
using TProgressLog = std::vector<TTransferProgress>;

// Runs transfer to its end, noting the progress after each step.
TTransferState RunToEnd(TTransfer& transfer, TProgressLog* log = nullptr)
{
    transfer.Start();
    while (transfer.Advance(20) == TTransferState::Running)
        if (log)
            log->push_back(transfer.Progress());
    return transfer.State();
}

class TransferTest : public ::testing::Test {
protected:
    TTestHttpServer Server;
    TScratchDirectory Dir;
    std::string Target = Dir.File("local.xml");
};

// --- Limits: each hopeless answer ends in the failure that names its rule. ---

struct TLimitCase {
    const char* Name;
    std::function<std::string(TTestHttpServer&)> Prepare;
    TTransferLimits Limits;
    TTransferFailure Failure;
};

void PrintTo(const TLimitCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class TransferLimits : public TransferTest,
                       public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(TransferLimits, FailsAndLeavesTheTargetAsItWas)
{
    WriteAll(Target, "the previous feed");
    TTransfer transfer(GetParam().Prepare(Server), Target, GetParam().Limits);

    EXPECT_EQ(RunToEnd(transfer), TTransferState::Failed);

    EXPECT_EQ(transfer.Failure(), GetParam().Failure) << transfer.Error();
    EXPECT_NE(transfer.Error(), "");
    EXPECT_EQ(ReadAll(Target), "the previous feed");
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
}

const std::string kBody(64 * 1024, 'x');

const TLimitCase kLimitCases[] = {
    // Never silent for a second, so only an average catches it.
    {"TrickleWithLength",
     [](auto& s) { s.ServePaced("/feed", kBody, kTrickle, true); return s.Url("/feed"); },
     ShortLimits(2, 60), TTransferFailure::TooSlow},
    {"TrickleWithoutLength",
     [](auto& s) { s.ServePaced("/feed", kBody, kTrickle, false); return s.Url("/feed"); },
     ShortLimits(2, 60), TTransferFailure::TooSlow},
    {"StalledAfterTheHeaders",
     [](auto& s) { s.ServeStall("/feed", ""); return s.Url("/feed"); }, ShortLimits(1, 60),
     TTransferFailure::TooSlow},
    {"StalledWithoutLength",
     [](auto& s) { s.ServeStall("/feed", "<rss>", false); return s.Url("/feed"); },
     ShortLimits(1, 60), TTransferFailure::TooSlow},
    // 64 KiB at once, then nothing: an average since the start would stay above the limit for
    // a minute; the last window holds nothing and fails.
    {"BurstThenSilence",
     [](auto& s) { s.ServeStall("/feed", kBody); return s.Url("/feed"); }, ShortLimits(1, 20),
     TTransferFailure::TooSlow},
    // Fast enough for the average rule, but never ending.
    {"EndlessBody",
     [](auto& s) { s.ServeEndless("/feed", "<item/>", 4096, 20); return s.Url("/feed"); },
     ShortLimits(1, 2), TTransferFailure::TimedOut},
    {"EndlessBodyOverTheSizeCap",
     [](auto& s) { s.ServeEndless("/feed", "<item/>", 4096, 1); return s.Url("/feed"); },
     [] {
         TTransferLimits limits = ShortLimits(1, 30);
         limits.MaxBodyBytes = 100 * 1024;
         return limits;
     }(),
     TTransferFailure::TooLarge},
};

INSTANTIATE_TEST_SUITE_P(Paced, TransferLimits, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TransferTest, SlowButSteadyBodyArrivesWhole)
{
    // 20 KB/s for about two seconds: over the 1,024 bytes a second in every window.
    const std::string body(40 * 1024, 'y');
    Server.ServePaced("/feed", body, TPacing{1024, 50});
    TTransfer transfer(Server.Url("/feed"), Target, ShortLimits(1, 30));

    ASSERT_EQ(RunToEnd(transfer), TTransferState::Done) << transfer.Error();

    EXPECT_EQ(transfer.Failure(), TTransferFailure::None);
    EXPECT_EQ(ReadAll(Target), body);
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
}

// --- Cancel: at once, reported as such, nothing left behind. ---

// Starts a trickling transfer and moves it on until its partial file holds bytes.
void AdvanceUntilBytesArrive(TTransfer& transfer)
{
    transfer.Start();
    for (int step = 0; step < 500 && transfer.Progress().Received == 0; ++step)
        ASSERT_EQ(transfer.Advance(20), TTransferState::Running) << transfer.Error();
    ASSERT_GT(transfer.Progress().Received, 0);
}

TEST_F(TransferTest, CancelRemovesThePartialFileAndIsNoFailure)
{
    WriteAll(Target, "the previous feed");
    Server.ServePaced("/feed", kBody, kTrickle);
    TTransfer transfer(Server.Url("/feed"), Target);
    AdvanceUntilBytesArrive(transfer);
    ASSERT_TRUE(HoldsTemporaryFileOf(Dir.Entries(), "local.xml"));

    transfer.Cancel();

    EXPECT_EQ(transfer.State(), TTransferState::Cancelled);
    EXPECT_EQ(transfer.Failure(), TTransferFailure::None);
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{"local.xml"});
    EXPECT_EQ(ReadAll(Target), "the previous feed");
    // Once cancelled it stays so.
    EXPECT_EQ(transfer.Advance(20), TTransferState::Cancelled);
    transfer.Start();
    EXPECT_EQ(transfer.State(), TTransferState::Cancelled);
}

TEST_F(TransferTest, DestroyingARunningTransferRemovesThePartialFile)
{
    Server.ServePaced("/feed", kBody, kTrickle);
    {
        TTransfer transfer(Server.Url("/feed"), Target);
        AdvanceUntilBytesArrive(transfer);
        ASSERT_TRUE(HoldsTemporaryFileOf(Dir.Entries(), "local.xml"));
    }
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{});
}

TEST_F(TransferTest, CancelBeforeStartFetchesNothing)
{
    Server.ServeBody("/feed", testsupport::kOneRowFeed);
    TTransfer transfer(Server.Url("/feed"), Target);

    transfer.Cancel();
    transfer.Start();

    EXPECT_EQ(transfer.State(), TTransferState::Cancelled);
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_EQ(Dir.Entries(), std::set<std::string>{});
}

// --- Progress: bytes so far, and the length only when the server announced one. ---

class TransferProgress : public TransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TransferProgress, CountsUpToTheBodyWithTheAnnouncedTotal)
{
    const bool announced = GetParam();
    const std::string body(8 * 1024, 'z');
    Server.ServePaced("/feed", body, TPacing{512, 20}, announced);
    TTransfer transfer(Server.Url("/feed"), Target);
    TProgressLog log;

    ASSERT_EQ(RunToEnd(transfer, &log), TTransferState::Done) << transfer.Error();

    const int64_t total = announced ? int64_t(body.size()) : -1;
    EXPECT_EQ(transfer.Progress().Received, int64_t(body.size()));
    EXPECT_EQ(transfer.Progress().Total, total);
    bool sawPart = false;
    for (size_t i = 0; i < log.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(log[i].Received, log[i - 1].Received);
        }
        if (log[i].Received > 0 && log[i].Received < int64_t(body.size())) {
            sawPart = true;
            EXPECT_EQ(log[i].Total, total);
        }
    }
    EXPECT_TRUE(sawPart) << "no step saw part of the body";
}

INSTANTIATE_TEST_SUITE_P(Length, TransferProgress, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "Announced" : "NotAnnounced");
                         });

// --- Where the body cannot go. ---

TEST_F(TransferTest, MissingFolderIsAWriteFailureAndSendsNoRequest)
{
    Server.ServeBody("/feed", testsupport::kOneRowFeed);
    TTransfer transfer(Server.Url("/feed"), Dir.File("absent/local.xml"));

    transfer.Start();

    EXPECT_EQ(transfer.State(), TTransferState::Failed);
    EXPECT_EQ(transfer.Failure(), TTransferFailure::CannotWrite);
    EXPECT_EQ(transfer.Advance(20), TTransferState::Failed);
    EXPECT_TRUE(Server.Requests().empty());
}

} // namespace
} // namespace pelmora

namespace pelmora {
namespace {

// --- Where the body came from: the address after redirects and the final answer's headers. ---

struct TSourceCase {
    const char* Name;
    // Serves the case and gives the address to fetch.
    std::function<std::string(TTestHttpServer&)> Prepare;
    std::string FinalPath;
    std::string ContentType;
    std::string ContentLocation;
};

void PrintTo(const TSourceCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class TransferSource : public TransferTest, public ::testing::WithParamInterface<TSourceCase> {};

TEST_P(TransferSource, ReportsTheFinalAddressAndHeaders)
{
    TTransfer transfer(GetParam().Prepare(Server), Target);

    ASSERT_EQ(RunToEnd(transfer), TTransferState::Done) << transfer.Error();

    EXPECT_EQ(transfer.FinalUrl(), Server.Url(GetParam().FinalPath));
    EXPECT_EQ(transfer.ContentType(), GetParam().ContentType);
    EXPECT_EQ(transfer.ContentLocation(), GetParam().ContentLocation);
    EXPECT_EQ(ReadAll(Target), "<rss/>");
}

testsupport::THttpResponse Answer(int status, testsupport::THeaders headers,
                                  std::string body = {})
{
    testsupport::THttpResponse response;
    response.Status = status;
    response.Headers = std::move(headers);
    response.Body = std::move(body);
    return response;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TransferSource,
    ::testing::Values(
        TSourceCase{"Direct",
                    [](TTestHttpServer& s) {
                        s.Serve("/feed.xml",
                                Answer(200,
                                       {{"Content-Type", "text/xml; charset=windows-1250"},
                                        {"Content-Location", "feed.rss"}},
                                       "<rss/>"));
                        return s.Url("/feed.xml");
                    },
                    "/feed.xml", "text/xml; charset=windows-1250", "feed.rss"},
        TSourceCase{"NoSuchHeaders",
                    [](TTestHttpServer& s) {
                        s.Serve("/feed.xml", Answer(200, {}, "<rss/>"));
                        return s.Url("/feed.xml");
                    },
                    "/feed.xml", "", ""},
        // Each redirect's Location is resolved against the address it answered, and only the
        // last answer's headers count.
        TSourceCase{"RedirectsRelativeAndWithDotSegments",
                    [](TTestHttpServer& s) {
                        s.Serve("/a/old.xml",
                                Answer(301, {{"Location", "../b/./next.xml"},
                                             {"Content-Type", "text/html"},
                                             {"Content-Location", "/moved.html"}}));
                        s.Serve("/b/next.xml", Answer(302, {{"Location", "/c/../new.xml"}}));
                        s.Serve("/new.xml",
                                Answer(200, {{"Content-Type", "application/rss+xml"}},
                                       "<rss/>"));
                        return s.Url("/a/old.xml");
                    },
                    "/new.xml", "application/rss+xml", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TransferTest, FileAddressIsItsOwnFinalAddressWithoutHeaders)
{
    const std::string address = "file://" + testsupport::SamplePath("rss1.xml");
    TTransfer transfer(address, Target);

    ASSERT_EQ(RunToEnd(transfer), TTransferState::Done) << transfer.Error();

    EXPECT_EQ(transfer.FinalUrl(), address);
    EXPECT_EQ(transfer.ContentType(), "");
    EXPECT_EQ(transfer.ContentLocation(), "");
}

// --- Credentials in the address: a Basic login, for the server they were given for only. ---

// The address of a server's path with userInfo ("user:password") before its host, which is
// named host.
std::string LoginUrl(const TTestHttpServer& server, const std::string& host,
                     const std::string& userInfo, const std::string& path)
{
    return "http://" + userInfo + "@" + host + ":" + std::to_string(server.Port()) + path;
}

TEST_F(TransferTest, LoginGoesAlongARedirectOnTheSameServer)
{
    Server.ServeRedirect("/start", "/private");
    Server.ServeWithLogin("/private", "<rss/>", "reader", "s3cret");
    TTransfer transfer(LoginUrl(Server, "127.0.0.1", "reader:s3cret", "/start"), Target);

    ASSERT_EQ(RunToEnd(transfer), TTransferState::Done) << transfer.Error();

    EXPECT_EQ(ReadAll(Target), "<rss/>");
}

TEST_F(TransferTest, LoginNeverGoesToAnotherServerAfterARedirect)
{
    TTestHttpServer other;
    other.ServeBody("/feed", "<rss/>");
    Server.ServeRedirect("/start", "http://localhost:" + std::to_string(other.Port()) + "/feed");
    TTransfer transfer(LoginUrl(Server, "127.0.0.1", "reader:s3cret", "/start"), Target);

    ASSERT_EQ(RunToEnd(transfer), TTransferState::Done) << transfer.Error();

    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_NE(Server.Requests()[0].Header("Authorization"), "");
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Header("Authorization"), "");
}

TEST_F(TransferTest, FailureTextHidesThePassword)
{
    // A file: address naming another host is refused with the address in the text.
    TTransfer transfer("file://reader:s3cret@elsewhere.invalid/feed.xml", Target);

    ASSERT_EQ(RunToEnd(transfer), TTransferState::Failed);

    EXPECT_EQ(transfer.Error().find("s3cret"), std::string::npos) << transfer.Error();
    EXPECT_NE(transfer.Error().find("reader:***@"), std::string::npos) << transfer.Error();
}

} // namespace
} // namespace pelmora
