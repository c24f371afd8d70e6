// Where the work file goes, how copies that fetch at once keep apart, and what a starting copy
// clears away. The cases where a folder is really read-only run pelmora-feed as another user
// (PelmoraFeedTest); here a folder that is missing or under a plain file cannot be written by
// anyone.
#include "feed/WorkFile.h"
#include "platform/Exceptions.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {
namespace {

using testsupport::EntriesBut;
using testsupport::THeldFileLock;
using testsupport::TScratchDirectory;
using testsupport::WriteAll;

// Sets an environment variable (or removes it) for one scope.
class TEnvironmentGuard {
public:
    TEnvironmentGuard(const char* name, const std::optional<std::string>& value) : FName(name)
    {
        if (const char* old = std::getenv(name))
            FSaved = old;
        Set(value);
    }
    ~TEnvironmentGuard() { Set(FSaved); }
    TEnvironmentGuard(const TEnvironmentGuard&) = delete;
    TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(FName, value->c_str(), 1);
        else
            unsetenv(FName);
    }
    const char* FName;
    std::optional<std::string> FSaved;
};

class WorkFileTest : public ::testing::Test {
protected:
    TScratchDirectory Dir;
    std::string Beside = Dir.File("bin");
    std::string Cache = Dir.File("cache");
    TEnvironmentGuard CacheHome{"XDG_CACHE_HOME", Cache};

    void SetUp() override { ASSERT_EQ(mkdir(Beside.c_str(), 0755), 0); }

    std::set<std::string> BesideEntries() const { return EntriesBut(Beside); }
};

TEST_F(WorkFileTest, BesideTheExecutableWhileLockedThenTheLockGoes)
{
    {
        const TWorkFile workFile = TWorkFile::Claim(Beside + "/");

        EXPECT_EQ(workFile.Folder(), Beside);
        EXPECT_EQ(workFile.Path(), Beside + "/local.xml");
        EXPECT_EQ(BesideEntries(), std::set<std::string>{".local.xml.lock"});
    }
    EXPECT_EQ(BesideEntries(), std::set<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(Cache));
}

TEST_F(WorkFileTest, ACopyFindingTheNameTakenUsesOneOfItsOwn)
{
    std::optional<TWorkFile> first(TWorkFile::Claim(Beside));
    const TWorkFile second = TWorkFile::Claim(Beside);
    const TWorkFile third = TWorkFile::Claim(Beside);

    EXPECT_EQ(first->Path(), Beside + "/local.xml");
    EXPECT_EQ(second.Path(), Beside + "/local.2.xml");
    EXPECT_EQ(third.Path(), Beside + "/local.3.xml");
    first.reset();
    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), Beside + "/local.xml");
}

TEST_F(WorkFileTest, ALockLeftByAKilledCopyDoesNotBlockTheName)
{
    WriteAll(Beside + "/.local.xml.lock", ""); // nobody holds it

    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), Beside + "/local.xml");
}

TEST_F(WorkFileTest, AWorkFileLeftByAFailedLoadIsKeptForTheNextRunToReplace)
{
    WriteAll(Beside + "/local.xml", "");

    const TWorkFile workFile = TWorkFile::Claim(Beside);

    EXPECT_EQ(workFile.Path(), Beside + "/local.xml");
    EXPECT_TRUE(std::filesystem::exists(workFile.Path()));
}

TEST_F(WorkFileTest, LeftoversOfKilledRunsGoWhileFilesInUseStay)
{
    const std::vector<std::string> stale = {".local.xml.a1B2c3", ".local.2.xml.Zz9Yy8",
                                            ".local.7.xml.qwerty", ".local.3.xml.lock"};
    const std::set<std::string> unrelated = {"notes.txt", ".local.xml.toolong1",
                                             ".local.02.xml.abcdef", ".local.1.xml.abcdef",
                                             ".localx.xml.abcdef", ".other.xml.abcdef"};
    for (const std::string& name : stale)
        WriteAll(Beside + "/" + name, "partial");
    for (const std::string& name : unrelated)
        WriteAll(Beside + "/" + name, "keep");
    // A copy still writing its temporary file holds a lock on it.
    const THeldFileLock writing(Beside + "/.local.xml.Wr1t3s");
    // Four running copies; the files under the name a copy holds are not ours to judge.
    const TWorkFile first = TWorkFile::Claim(Beside);
    const TWorkFile second = TWorkFile::Claim(Beside);
    const TWorkFile third = TWorkFile::Claim(Beside);
    const TWorkFile fourth = TWorkFile::Claim(Beside);
    ASSERT_EQ(fourth.Path(), Beside + "/local.4.xml");
    WriteAll(Beside + "/.local.4.xml.heldby", "theirs");
    std::set<std::string> expected = unrelated;
    expected.insert({".local.xml.Wr1t3s", ".local.4.xml.heldby", ".local.xml.lock",
                     ".local.2.xml.lock", ".local.3.xml.lock", ".local.4.xml.lock",
                     ".local.5.xml.lock"});

    const TWorkFile fifth = TWorkFile::Claim(Beside);

    EXPECT_EQ(fifth.Path(), Beside + "/local.5.xml");
    EXPECT_EQ(BesideEntries(), expected);
}

TEST_F(WorkFileTest, AProgramStartClearsLeftoversAndHoldsNothing)
{
    WriteAll(Beside + "/.local.xml.k1LLed", "partial");
    const THeldFileLock writing(Beside + "/.local.xml.Wr1t3s");

    RemoveLeftoverDownloads(Beside);

    EXPECT_EQ(BesideEntries(), std::set<std::string>{".local.xml.Wr1t3s"});
    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), Beside + "/local.xml");
}

TEST_F(WorkFileTest, AFolderThatTakesNoFileSendsItToTheCacheFolder)
{
    const std::string missing = Dir.File("no-such-folder");

    const TWorkFile workFile = TWorkFile::Claim(missing);

    EXPECT_EQ(workFile.Folder(), Cache + "/pelmora");
    EXPECT_EQ(workFile.Path(), Cache + "/pelmora/local.xml");
    struct stat status {};
    ASSERT_EQ(stat(workFile.Folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(WorkFileTest, NoProgramFolderSendsItToTheCacheFolder)
{
    const TWorkFile workFile = TWorkFile::Claim("");

    EXPECT_EQ(workFile.Path(), Cache + "/pelmora/local.xml");
}

// Root owns the system's folders: no folder is the program's own for root.
TEST_F(WorkFileTest, AFolderIsTheProgramsOwnOnlyForTheUserWhoOwnsIt)
{
    const bool own = geteuid() != 0;

    EXPECT_EQ(IsOwnProgramFolder(Beside), own);
    EXPECT_EQ(BesideProgram(Beside), own ? Beside : "");
}

TEST(ProgramFolder, SystemFoldersAreNeverTheProgramsOwn)
{
    for (const char* folder : {"/", "/usr/bin", "/usr/local/bin", "/no/such/folder"})
        EXPECT_FALSE(IsOwnProgramFolder(folder)) << folder;
    EXPECT_EQ(BesideProgram("/usr/bin"), "");
    EXPECT_EQ(BesideProgram(""), "");
}

TEST_F(WorkFileTest, NoFolderToWriteGivesTheFolderMessage)
{
    WriteAll(Dir.File("plain-file"), "");
    const TEnvironmentGuard cache("XDG_CACHE_HOME", Dir.File("plain-file/cache"));

    try {
        TWorkFile::Claim(Dir.File("no-such-folder"));
        FAIL() << "claimed a work file";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Do složky " + Dir.File("plain-file/cache/pelmora") + " nelze zapisovat!");
    }
}

struct TCacheCase {
    const char* Name;
    std::optional<std::string> CacheHome;
    std::optional<std::string> Home;
    std::string Expected;
};

void PrintTo(const TCacheCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class CacheFolderRule : public ::testing::TestWithParam<TCacheCase> {};

TEST_P(CacheFolderRule, FollowsTheUsersCacheHome)
{
    const TEnvironmentGuard cache("XDG_CACHE_HOME", GetParam().CacheHome);
    const TEnvironmentGuard home("HOME", GetParam().Home);

    EXPECT_EQ(CacheFolder(), GetParam().Expected);
}

const TCacheCase kCacheCases[] = {
    {"CacheHome", "/var/cache/u", "/home/u", "/var/cache/u/pelmora"},
    {"CacheHomeWithSlash", "/var/cache/u/", "/home/u", "/var/cache/u/pelmora"},
    {"NoCacheHome", std::nullopt, "/home/u", "/home/u/.cache/pelmora"},
    {"EmptyCacheHome", "", "/home/u", "/home/u/.cache/pelmora"},
    {"RelativeCacheHomeIsIgnored", "cache", "/home/u", "/home/u/.cache/pelmora"},
};

INSTANTIATE_TEST_SUITE_P(Environment, CacheFolderRule, ::testing::ValuesIn(kCacheCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
