// The work file on Windows: beside the executable while its lock file is held open, a second
// copy's own name while the first is held, the leftovers of killed runs cleared while a file
// being written stays, and %LOCALAPPDATA%\Pelmora where the folder takes no file.
#include "feed/WorkFile.h"
#include "platform/Exceptions.h"
#include "platform/windows/WideText.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace pelmora {
namespace {

using testsupport::EntriesBut;
using testsupport::THeldFileLock;
using testsupport::TScratchDirectory;
using testsupport::WriteAll;

// Sets LOCALAPPDATA for one scope.
class TLocalAppDataGuard {
public:
    explicit TLocalAppDataGuard(const std::string& value)
    {
        if (const char* old = std::getenv("LOCALAPPDATA"))
            FSaved = old;
        ::SetEnvironmentVariableA("LOCALAPPDATA", value.c_str());
        _putenv_s("LOCALAPPDATA", value.c_str());
    }
    ~TLocalAppDataGuard()
    {
        ::SetEnvironmentVariableA("LOCALAPPDATA", FSaved.c_str());
        _putenv_s("LOCALAPPDATA", FSaved.c_str());
    }
    TLocalAppDataGuard(const TLocalAppDataGuard&) = delete;
    TLocalAppDataGuard& operator=(const TLocalAppDataGuard&) = delete;

private:
    std::string FSaved;
};

class WorkFileTest : public ::testing::Test {
protected:
    TScratchDirectory Dir;
    std::string Beside = Dir.File("bin");
    std::string Local = Dir.File("local");
    TLocalAppDataGuard LocalAppData{Local};

    void SetUp() override { ASSERT_TRUE(::CreateDirectoryA(Beside.c_str(), nullptr)); }

    std::set<std::string> BesideEntries() const { return EntriesBut(Beside); }
};

TEST_F(WorkFileTest, BesideTheExecutableWhileLockedThenTheLockGoes)
{
    {
        const TWorkFile workFile = TWorkFile::Claim(Beside + "\\");

        EXPECT_EQ(workFile.Folder(), Beside);
        EXPECT_EQ(workFile.Path(), Beside + "\\local.xml");
        EXPECT_EQ(BesideEntries(), std::set<std::string>{".local.xml.lock"});
    }
    EXPECT_EQ(BesideEntries(), std::set<std::string>{});
    EXPECT_EQ(::GetFileAttributesA(Local.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WorkFileTest, ACopyFindingTheNameTakenUsesOneOfItsOwn)
{
    std::optional<TWorkFile> first(TWorkFile::Claim(Beside));
    const TWorkFile second = TWorkFile::Claim(Beside);

    EXPECT_EQ(first->Path(), Beside + "\\local.xml");
    EXPECT_EQ(second.Path(), Beside + "\\local.2.xml");
    first.reset();
    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), Beside + "\\local.xml");
}

TEST_F(WorkFileTest, ALockLeftByAKilledCopyDoesNotBlockTheName)
{
    WriteAll(Beside + "/.local.xml.lock", ""); // nobody holds it open

    EXPECT_EQ(TWorkFile::Claim(Beside).Path(), Beside + "\\local.xml");
}

TEST_F(WorkFileTest, LeftoversOfKilledRunsGoWhileFilesInUseStay)
{
    for (const char* name : {".local.xml.a1B2c3", ".local.2.xml.Zz9Yy8", ".local.3.xml.lock"})
        WriteAll(Beside + "/" + name, "partial");
    WriteAll(Beside + "/notes.txt", "keep");
    // A copy still writing its temporary file holds it open, its deletion not shared.
    const THeldFileLock writing(Beside + "/.local.xml.Wr1t3s");

    const TWorkFile workFile = TWorkFile::Claim(Beside);

    EXPECT_EQ(workFile.Path(), Beside + "\\local.xml");
    EXPECT_EQ(BesideEntries(),
              (std::set<std::string>{"notes.txt", ".local.xml.Wr1t3s", ".local.xml.lock"}));
}

TEST_F(WorkFileTest, AFolderThatTakesNoFileSendsItToTheLocalAppDataFolder)
{
    const std::string missing = Dir.File("no-such-folder");

    const TWorkFile workFile = TWorkFile::Claim(missing);

    EXPECT_EQ(workFile.Folder(), Local + "\\Pelmora");
    EXPECT_EQ(workFile.Path(), Local + "\\Pelmora\\local.xml");
    EXPECT_EQ(CacheFolder(), Local + "\\Pelmora");
    EXPECT_EQ(::GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WorkFileTest, NoFolderToWriteGivesTheFolderMessage)
{
    WriteAll(Dir.File("plain-file"), "");
    const TLocalAppDataGuard local(Dir.File("plain-file/local"));

    try {
        TWorkFile::Claim(Dir.File("no-such-folder"));
        FAIL() << "claimed a work file";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Do složky " + Dir.File("plain-file/local") + "\\Pelmora nelze zapisovat!");
    }
}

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

TEST_F(WorkFileTest, AnUnpackedFolderIsTheProgramsOwn)
{
    EXPECT_TRUE(IsOwnProgramFolder(Beside));
    EXPECT_EQ(BesideProgram(Beside), Beside);
}

TEST(ExecutableFolder, IsTheFolderOfThisProgram)
{
    char path[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    const std::string program(path);

    EXPECT_EQ(ExecutableFolder(), program.substr(0, program.find_last_of("\\/")));
}

} // namespace
} // namespace pelmora
