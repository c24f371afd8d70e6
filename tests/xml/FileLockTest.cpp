// Two processes on one file: loads share it, a save keeps loads out and is kept out by them.
// The test program is also the second process: started with "--hold load|save FILE", it loads
// or saves FILE and, while the file is open and locked, makes FILE.held and waits for FILE.done.
#include "platform/Exceptions.h"
#include "xml/LumXMLParser.h"

#include "tests/support/EngineTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pelmora;
using enginetest::Dump;
using enginetest::MessageOf;
using testsupport::TChildProcess;
using Lines = std::vector<std::string>;

constexpr std::string_view kDocument = "<rss version=\"2.0\"><channel><title>T</title></channel>"
                                       "</rss>\r\n";

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(enginetest::PathOf(path), ignored);
}

// Waits for a file the other process makes; false when it has not come within half a minute.
bool AwaitFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The second process: holds the file through a load or a save until told to let go.
int Hold(const std::string& what, const std::string& name)
{
    TLumXMLParser parser(nullptr);
    const auto wait = [&name] {
        enginetest::WriteFile(name + ".held", "");
        if (!AwaitFile(name + ".done"))
            throw std::runtime_error("never told to let go");
    };
    try {
        if (what == "load") {
            parser.SetOnLoaded([&](TObject*) { wait(); });
            parser.LoadFromFile(name);
            std::cout << parser.Root()->Name() << "\n";
        } else {
            parser.Root()->SetName("saved");
            parser.Root()->SetText("new");
            parser.SetBeforeSave([&](TObject*, bool&) { wait(); });
            parser.SaveToFile(name);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

class FileLockTest : public ::testing::Test {
protected:
    FileLockTest() { enginetest::WriteFile(name, std::string(kDocument)); }

    // Starts the second process on the file and waits until it holds it.
    std::unique_ptr<TChildProcess> StartHolder(const std::string& what)
    {
        auto child = std::make_unique<TChildProcess>(
            "/proc/self/exe", std::vector<std::string>{"--hold", what, name},
            testsupport::TEnvironment{{"PELMORA_LOCK_HOLDER", "1"}});
        EXPECT_TRUE(AwaitFile(name + ".held")) << "the second process never held the file";
        return child;
    }

    testsupport::TProcessResult LetGo(TChildProcess& child)
    {
        enginetest::WriteFile(name + ".done", "");
        return child.Wait();
    }

    enginetest::TempDir dir;
    const std::string name = dir.File("feed.xml");
    TLumXMLParser parser{nullptr};
};

TEST_F(FileLockTest, TwoLoadsAtOnceBothSucceed)
{
    const auto holder = StartHolder("load");
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<rss> @version=2.0", "1<channel>", "2<title>T"}));
    const testsupport::TProcessResult held = LetGo(*holder);
    EXPECT_EQ(held.ExitCode, 0) << held.Err;
    EXPECT_EQ(held.Out, "rss\n");
}

TEST_F(FileLockTest, LoadDuringASaveFails)
{
    const auto holder = StartHolder("save");
    EXPECT_EQ(MessageOf<EFOpenError>([&] { parser.LoadFromFile(name); }),
              "Cannot open file " + name);
    const testsupport::TProcessResult held = LetGo(*holder);
    EXPECT_EQ(held.ExitCode, 0) << held.Err;
    // The file the save made loads.
    parser.LoadFromFile(name);
    EXPECT_EQ(Dump(*parser.Root()), (Lines{"0<saved>new"}));
}

TEST_F(FileLockTest, SaveDuringALoadFails)
{
    const auto holder = StartHolder("load");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { parser.SaveToFile(name); }),
              "Cannot create file " + name);
    const testsupport::TProcessResult held = LetGo(*holder);
    EXPECT_EQ(held.ExitCode, 0) << held.Err;
    EXPECT_EQ(enginetest::ReadFile(name), std::string(kDocument));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--hold")
        return Hold(argv[2], argv[3]);
    // A second process never runs the tests, which would start further ones.
    if (std::getenv("PELMORA_LOCK_HOLDER") != nullptr)
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
