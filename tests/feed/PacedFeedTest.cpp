// The Linux pelmora-feed and pelmora-feed.exe under Wine side by side against the paced servers,
// with the program's own limits (a whole 30-second averaging window): each answer must end the
// same way in both, and how long each held on is written down as a figure. Run by the Windows
// part of the tests, with PELMORA_FEED_WINDOWS and PELMORA_FEED_LAUNCHER as for pelmorafeed_test
// and PELMORA_PACED_FIGURES naming the file the figures go to.
#include "tests/support/ChildProcess.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

using testsupport::ReadAll;
using testsupport::SamplePath;
using testsupport::TChildProcess;
using testsupport::TPacing;
using testsupport::TProcessResult;
using testsupport::TScratchDirectory;
using testsupport::TTestHttpServer;

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ConnectionError(const std::string& reason)
{
    return "pelmora-feed: Chyba připojení!! (" + reason + ")\n";
}

struct TPacedCase {
    const char* Name;
    // Serves the answer at the path given.
    std::function<void(TTestHttpServer&, const std::string&)> Prepare;
    std::vector<std::string> Options;
    int ExitCode;
    std::string Err;
};

// One run of one build's tool: what it printed and when it ended.
struct TRun {
    TProcessResult Result;
    double Seconds = 0;
};

const std::string kBody(64 * 1024, 'x');

const TPacedCase kCases[] = {
    // One byte every 0.9 s: never silent for a second, so only the average over 30 s ends it.
    {"trickle",
     [](auto& s, const auto& path) { s.ServePaced(path, kBody, testsupport::kTrickle); },
     {}, 1, ConnectionError("Stahování je příliš pomalé")},
    {"stalled after the headers",
     [](auto& s, const auto& path) { s.ServeStall(path, ""); }, {}, 1,
     ConnectionError("Stahování je příliš pomalé")},
    {"burst then silence",
     [](auto& s, const auto& path) { s.ServeStall(path, kBody); }, {}, 1,
     ConnectionError("Stahování je příliš pomalé")},
    // Fast enough for the average rule: only the total limit ends it, shortened by --timeout.
    {"endless, --timeout 5",
     [](auto& s, const auto& path) { s.ServeEndless(path, "<item/>", 4096, 20); },
     {"--timeout", "5"}, 1, ConnectionError("Stahování trvá příliš dlouho: vypršel časový limit")},
    // A port that never accepts: only the 20 s connect limit ends it.
    {"connect never answered", nullptr, {}, 1,
     ConnectionError("Server neodpověděl včas: spojení se nenavázalo")},
    // About 4 KiB a second for five seconds: slow, but above the limit, so it arrives whole.
    {"slow but steady",
     [](auto& s, const auto& path) {
         s.ServePaced(path, ReadAll(SamplePath("rss2-utf8.xml")), TPacing{512, 125});
     },
     {}, 0, ""},
};

TEST(PacedFeed, BothBuildsEndEachPacedAnswerAlike)
{
    const std::string windowsTool = Variable("PELMORA_FEED_WINDOWS");
    const std::string launcher = Variable("PELMORA_FEED_LAUNCHER");
    if (windowsTool.empty() || launcher.empty()) {
        GTEST_SKIP() << "no Windows build to set beside the Linux one";
    }
    TTestHttpServer server;
    const testsupport::TSilentPort silent;
    TScratchDirectory dir;
    struct TStarted {
        const TPacedCase* Case;
        bool Windows;
        std::unique_ptr<TChildProcess> Child;
        std::chrono::steady_clock::time_point Start;
        TRun Run;
    };
    std::vector<TStarted> runs;
    int index = 0;
    for (const TPacedCase& paced : kCases) {
        std::vector<std::string> args = paced.Options;
        // Each case on a path of its own, each run in a folder of its own.
        const std::string path = "/case" + std::to_string(index++);
        if (paced.Prepare) {
            paced.Prepare(server, path);
            args.push_back(server.Url(path));
        } else {
            args.push_back("http://127.0.0.1:" + std::to_string(silent.Port()) + path);
        }
        for (const bool windows : {false, true}) {
            const std::string folder = dir.File(std::to_string(runs.size()));
            std::filesystem::create_directory(folder);
            const std::string program =
                folder + (windows ? "/pelmora-feed.exe" : "/pelmora-feed");
            std::filesystem::copy_file(windows ? windowsTool : std::string(PELMORA_FEED_PATH),
                                       program);
            std::vector<std::string> command = args;
            if (windows)
                command.insert(command.begin(), program);
            runs.push_back({&paced, windows, nullptr, std::chrono::steady_clock::now(), {}});
            // Run by root, the Linux tool keeps its work file in the cache folder: one of the
            // run's own.
            const testsupport::TEnvironment env = {{"XDG_CACHE_HOME", folder + "/cache"}};
            runs.back().Child = std::make_unique<TChildProcess>(windows ? launcher : program,
                                                                command, env);
        }
    }
    std::vector<std::thread> waiters;
    for (TStarted& run : runs)
        waiters.emplace_back([&run] {
            run.Run.Result = run.Child->Wait();
            run.Run.Seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - run.Start)
                    .count();
        });
    for (std::thread& waiter : waiters)
        waiter.join();

    std::ofstream figures(Variable("PELMORA_PACED_FIGURES"), std::ios::app);
    for (const TStarted& run : runs) {
        const char* system = run.Windows ? "pelmora-feed.exe" : "pelmora-feed    ";
        EXPECT_EQ(run.Run.Result.ExitCode, run.Case->ExitCode) << system << " " << run.Case->Name;
        EXPECT_EQ(run.Run.Result.Err, run.Case->Err) << system << " " << run.Case->Name;
        std::string said = run.Run.Result.Err.empty() ? "rows\n" : run.Run.Result.Err;
        said.pop_back();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", run.Run.Seconds);
        figures << "paced: " << run.Case->Name << ": " << system << " exit "
                << run.Run.Result.ExitCode << " after " << seconds << " s: " << said << "\n";
    }
}

} // namespace
} // namespace pelmora
