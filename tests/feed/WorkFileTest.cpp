// Where the work file goes, how copies that fetch at once keep apart, and what a starting copy
// clears away, the same on both systems but for the separator and the cache folder. The cases
// where a folder is really read-only run pelmora-feed as another user (PelmoraFeedTest); here a
// folder that is missing or under a plain file cannot be written by anyone.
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

#ifdef _WIN32
#include "platform/windows/WideText.h"

#include <cctype>

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

using testsupport::EntriesBut;
using testsupport::THeldFileLock;
using testsupport::TScratchDirectory;
using testsupport::WriteAll;

#ifdef _WIN32
constexpr char kSeparator = '\\';
// The variable that names the user's cache folder, and that folder under it.
constexpr const char* kCacheVariable = "LOCALAPPDATA";
std::string CacheFolderUnder(const std::string& base)
{
    return base + "\\Pelmora";
}
#else
constexpr char kSeparator = '/';
constexpr const char* kCacheVariable = "XDG_CACHE_HOME";
std::string CacheFolderUnder(const std::string& base)
{
    return base + "/pelmora";
}
#endif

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
#ifdef _WIN32
        // The process's environment and the C library's copy of it, which getenv reads.
        ::SetEnvironmentVariableA(FName, value ? value->c_str() : nullptr);
        _putenv_s(FName, value ? value->c_str() : "");
#else
        if (value)
            setenv(FName, value->c_str(), 1);
        else
            unsetenv(FName);
#endif
    }
    const char* FName;
    std::optional<std::string> FSaved;
};

class WorkFileTest : public ::testing::Test {
protected:
    TScratchDirectory Dir;
    std::string Beside = Dir.File("bin");
    std::string Cache = Dir.File("cache");
    TEnvironmentGuard CacheHome{kCacheVariable, Cache};

    void SetUp() override { ASSERT_TRUE(std::filesystem::create_directory(Beside)); }

    // name in the folder beside the program, as the work file's rules spell it.
    std::string InBeside(const std::string& name) const { return Beside + kSeparator + name; }
    std::set<std::string> BesideEntries() const { return EntriesBut(Beside); }
};

// The folder beside the program as it is handed over: with or without a closing separator
// (on Windows either one).
struct TFolderCase {
    const char* Name;
    const char* Ending;
};

void PrintTo(const TFolderCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class WorkFileFolder : public WorkFileTest, public ::testing::WithParamInterface<TFolderCase> {};

TEST_P(WorkFileFolder, BesideTheExecutableWhileLockedThenTheLockGoes)
{
    {
        const TWorkFile workFile = TWorkFile::Claim(Beside + GetParam().Ending);

        EXPECT_EQ(workFile.Folder(), Beside);
        EXPECT_EQ(workFile.Path(), InBeside("local.xml"));
        EXPECT_EQ(BesideEntries(), std::set<std::string>{".local.xml.lock"});
    }
    EXPECT_EQ(BesideEntries(), std::set<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(Cache));
}

const TFolderCase kFolderCases[] = {
    {"Plain", ""},
    {"ClosingSlash", "/"},
#ifdef _WIN32
    {"ClosingBackslash", "\\"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Endings, WorkFileFolder, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WorkFileTest, ACopyFindingTheNameTakenUsesOneOfItsOwn)
{
    std::optional<TWorkFile> first(TWorkFile::Claim(Beside));
    const TWorkFile second = TWorkFile::Claim(Beside);
    const TWorkFile third = TWorkFile::Claim(Beside);

    EXPECT_EQ(first->Path(), InBeside("local.xml"));
    EXPECT_EQ(second.Path(), InBeside("local.2.xml"));
    EXPECT_EQ(third.Path(), InBeside("local.3.xml"));
    first.reset();
    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), InBeside("local.xml"));
}

TEST_F(WorkFileTest, ALockLeftByAKilledCopyDoesNotBlockTheName)
{
    WriteAll(InBeside(".local.xml.lock"), ""); // nobody holds it

    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), InBeside("local.xml"));
}

TEST_F(WorkFileTest, AWorkFileLeftByAFailedLoadIsKeptForTheNextRunToReplace)
{
    WriteAll(InBeside("local.xml"), "");

    const TWorkFile workFile = TWorkFile::Claim(Beside);

    EXPECT_EQ(workFile.Path(), InBeside("local.xml"));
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
        WriteAll(InBeside(name), "partial");
    for (const std::string& name : unrelated)
        WriteAll(InBeside(name), "keep");
    // A copy still writing its temporary file holds a lock on it.
    const THeldFileLock writing(InBeside(".local.xml.Wr1t3s"));
    // Four running copies; the files under the name a copy holds are not ours to judge.
    const TWorkFile first = TWorkFile::Claim(Beside);
    const TWorkFile second = TWorkFile::Claim(Beside);
    const TWorkFile third = TWorkFile::Claim(Beside);
    const TWorkFile fourth = TWorkFile::Claim(Beside);
    ASSERT_EQ(fourth.Path(), InBeside("local.4.xml"));
    WriteAll(InBeside(".local.4.xml.heldby"), "theirs");
    std::set<std::string> expected = unrelated;
    expected.insert({".local.xml.Wr1t3s", ".local.4.xml.heldby", ".local.xml.lock",
                     ".local.2.xml.lock", ".local.3.xml.lock", ".local.4.xml.lock",
                     ".local.5.xml.lock"});

    const TWorkFile fifth = TWorkFile::Claim(Beside);

    EXPECT_EQ(fifth.Path(), InBeside("local.5.xml"));
    EXPECT_EQ(BesideEntries(), expected);
}

TEST_F(WorkFileTest, AProgramStartClearsLeftoversAndHoldsNothing)
{
    WriteAll(InBeside(".local.xml.k1LLed"), "partial");
    const THeldFileLock writing(InBeside(".local.xml.Wr1t3s"));

    RemoveLeftoverDownloads(Beside);

    EXPECT_EQ(BesideEntries(), std::set<std::string>{".local.xml.Wr1t3s"});
    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), InBeside("local.xml"));
}

TEST_F(WorkFileTest, AFolderThatTakesNoFileSendsItToTheCacheFolder)
{
    const std::string missing = Dir.File("no-such-folder");

    const TWorkFile workFile = TWorkFile::Claim(missing);

    EXPECT_EQ(CacheFolder(), CacheFolderUnder(Cache));
    EXPECT_EQ(workFile.Folder(), CacheFolderUnder(Cache));
    EXPECT_EQ(workFile.Path(), CacheFolderUnder(Cache) + kSeparator + "local.xml");
    EXPECT_FALSE(std::filesystem::exists(missing));
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(stat(workFile.Folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
#endif
}

TEST_F(WorkFileTest, NoProgramFolderSendsItToTheCacheFolder)
{
    const TWorkFile workFile = TWorkFile::Claim("");

    EXPECT_EQ(workFile.Path(), CacheFolderUnder(Cache) + kSeparator + "local.xml");
}

// On Linux root owns the system's folders: no folder is the program's own for root. On Windows
// an unpacked folder is.
TEST_F(WorkFileTest, AFolderIsTheProgramsOwnOnlyForTheUserWhoOwnsIt)
{
#ifdef _WIN32
    const bool own = true;
#else
    const bool own = geteuid() != 0;
#endif

    EXPECT_EQ(IsOwnProgramFolder(Beside), own);
    EXPECT_EQ(BesideProgram(Beside), own ? Beside : "");
}

TEST_F(WorkFileTest, NoFolderToWriteGivesTheFolderMessage)
{
    WriteAll(Dir.File("plain-file"), "");
    const TEnvironmentGuard cache(kCacheVariable, Dir.File("plain-file/cache"));

    try {
        TWorkFile::Claim(Dir.File("no-such-folder"));
        FAIL() << "claimed a work file";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()), "Do složky "
                                                 + CacheFolderUnder(Dir.File("plain-file/cache"))
                                                 + " nelze zapisovat!");
    }
}

#ifdef _WIN32

// A system folder as the environment names it; empty when it does not.
std::string KnownFolder(const wchar_t* variable)
{
    const wchar_t* value = ::_wgetenv(variable);
    return value ? windows::Utf8FromWide(value) : std::string();
}

TEST(ProgramFolder, ProgramFilesAndTheWindowsFolderAreNeverTheProgramsOwn)
{
    const std::string programFiles = KnownFolder(L"ProgramFiles");
    const std::string windowsFolder = KnownFolder(L"SystemRoot");
    ASSERT_FALSE(programFiles.empty());
    ASSERT_FALSE(windowsFolder.empty());
    std::string upper = programFiles + "\\Pelmora";
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string slashed = programFiles + "/Pelmora/";
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    for (const std::string& folder :
         {programFiles, programFiles + "\\Pelmora", upper, slashed, windowsFolder,
          windowsFolder + "\\system32", programFiles + "\\Pelmora\\..\\Other"})
        EXPECT_FALSE(IsOwnProgramFolder(folder)) << folder;
    EXPECT_EQ(BesideProgram(programFiles + "\\Pelmora"), "");
}

TEST(ProgramFolder, ShortNameOfProgramFilesIsRefusedToo)
{
    const std::string programFiles = KnownFolder(L"ProgramFiles");
    const std::wstring wide = windows::WideFromUtf8(programFiles).value();
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD length = ::GetShortPathNameW(wide.c_str(), shortName.data(), MAX_PATH);
    shortName.resize(length < MAX_PATH ? length : 0);
    if (shortName.empty() || shortName == wide) {
        GTEST_SKIP() << "no short name for " << programFiles;
    }
    EXPECT_FALSE(IsOwnProgramFolder(windows::Utf8FromWide(shortName)));
}

TEST(ExecutableFolder, IsTheFolderOfThisProgram)
{
    char path[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    const std::string program(path);

    EXPECT_EQ(ExecutableFolder(), program.substr(0, program.find_last_of("\\/")));
}

#else

TEST(ProgramFolder, SystemFoldersAreNeverTheProgramsOwn)
{
    for (const char* folder : {"/", "/usr/bin", "/usr/local/bin", "/no/such/folder"})
        EXPECT_FALSE(IsOwnProgramFolder(folder)) << folder;
    EXPECT_EQ(BesideProgram("/usr/bin"), "");
    EXPECT_EQ(BesideProgram(""), "");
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

#endif

} // namespace
} // namespace pelmora
