#include "feed/WorkFile.h"

#include "feed/WorkFileSystem.h"
#include "platform/Exceptions.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pelmora {

const char* const kDiskFullMessage = "Na disku není dost místa!";

namespace {

using namespace workfile;

constexpr const char* kFirstName = "local.xml";
// Far more copies than anyone runs at once; a lock of a dead copy is free again.
constexpr int kMaxNames = 1000;

// "local.xml", then "local.2.xml", "local.3.xml", ...
std::string WorkName(int number)
{
    return number == 1 ? kFirstName : "local." + std::to_string(number) + ".xml";
}

std::string LockName(const std::string& workName)
{
    return "." + workName + ".lock";
}

// "local.N.xml" for a number N that Claim gives out (2 and up, written without leading zeros).
bool IsNumberedWorkName(const std::string& name)
{
    const std::string prefix = "local.";
    const std::string suffix = ".xml";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0
        || !name.ends_with(suffix))
        return false;
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::stoi(digits);
    return number >= 2 && number <= kMaxNames && WorkName(number) == name;
}

// Whether name is a temporary download file ".W.XXXXXX" or a lock file ".W.lock" of a work
// file W; gives W.
std::optional<std::string> OwningWorkName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (name.empty() || name[0] != '.' || dot == std::string::npos || dot < 2)
        return std::nullopt;
    const std::string suffix = name.substr(dot + 1);
    if (suffix != "lock" && suffix.size() != 6)
        return std::nullopt;
    std::string workName = name.substr(1, dot - 1);
    if (workName == kFirstName || IsNumberedWorkName(workName))
        return workName;
    return std::nullopt;
}

// Removes the temporary files of workName that nobody writes: a writer holds a lock on its own.
void RemoveUnlockedTemporaries(const std::string& folder, const std::string& workName)
{
    const std::string prefix = "." + workName + ".";
    for (const std::string& name : EntryNames(folder)) {
        if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 6)
            continue;
        RemoveIfNobodyWrites(Join(folder, name));
    }
}

// What killed runs left in folder: temporary files and lock files of work files nobody holds.
// ownName's lock is ours already; another name is cleaned only while we hold its lock, so no
// copy can be starting a download under it meanwhile.
void RemoveLeftovers(const std::string& folder, const std::string& ownName)
{
    std::set<std::string> workNames;
    for (const std::string& name : EntryNames(folder))
        if (std::optional<std::string> workName = OwningWorkName(name))
            workNames.insert(*workName);
    for (const std::string& workName : workNames) {
        if (workName == ownName) {
            RemoveUnlockedTemporaries(folder, workName);
            continue;
        }
        const std::string lockPath = Join(folder, LockName(workName));
        const TLockAttempt lock = TryLock(lockPath);
        if (lock.Handle < 0)
            continue;
        RemoveUnlockedTemporaries(folder, workName);
        ReleaseLock(lockPath, lock.Handle);
    }
}

// The first free work name in folder, locked; Error set when folder takes no file.
struct TClaimAttempt {
    std::string Name;
    std::string Path;
    std::string LockPath;
    int Handle = -1;
    int Error = 0;
};

TClaimAttempt ClaimIn(const std::string& folder)
{
    for (int number = 1; number <= kMaxNames; ++number) {
        TClaimAttempt claim{WorkName(number), "", "", -1, 0};
        claim.Path = Join(folder, claim.Name);
        claim.LockPath = Join(folder, LockName(claim.Name));
        const TLockAttempt lock = TryLock(claim.LockPath);
        claim.Handle = lock.Handle;
        claim.Error = lock.Error;
        if (lock.Handle >= 0 || !lock.Taken)
            return claim;
    }
    return {"", "", "", -1, AllNamesTakenError()};
}

} // namespace

std::string CannotWriteFolderMessage(const std::string& folder)
{
    return "Do složky " + folder + " nelze zapisovat!";
}

std::string BesideProgram(const std::string& executableDir)
{
    return !executableDir.empty() && IsOwnProgramFolder(executableDir) ? executableDir
                                                                        : std::string();
}

TWorkFile TWorkFile::Claim(const std::string& executableDir)
{
    const std::string beside = WithoutClosingSeparator(executableDir);
    TClaimAttempt claim;
    if (!beside.empty())
        claim = ClaimIn(beside);
    std::string folder = beside;
    if (claim.Handle < 0) {
        folder = CacheFolder();
        const int made = MakeFolders(folder);
        claim = made == 0 ? ClaimIn(folder) : TClaimAttempt{"", "", "", -1, made};
    }
    if (claim.Handle < 0) {
        if (IsDiskFullError(claim.Error))
            throw Exception(kDiskFullMessage);
        throw Exception(CannotWriteFolderMessage(folder));
    }
    TWorkFile workFile(std::move(folder), std::move(claim.Path), std::move(claim.LockPath),
                       claim.Handle);
    RemoveLeftovers(workFile.Folder(), claim.Name);
    return workFile;
}

void RemoveLeftoverDownloads(const std::string& executableDir) noexcept
{
    // A claim clears the folder it takes; the name is given back at once.
    try {
        (void)TWorkFile::Claim(executableDir);
    } catch (...) {
        // A folder that takes no file holds no leftovers of ours to clear.
    }
}

TWorkFile::TWorkFile(std::string folder, std::string path, std::string lockPath,
                     int lockHandle) noexcept
    : FFolder(std::move(folder)), FPath(std::move(path)), FLockPath(std::move(lockPath)),
      FLockHandle(lockHandle)
{
}

TWorkFile::TWorkFile(TWorkFile&& other) noexcept
    : FFolder(std::move(other.FFolder)), FPath(std::move(other.FPath)),
      FLockPath(std::move(other.FLockPath)), FLockHandle(std::exchange(other.FLockHandle, -1))
{
}

TWorkFile::~TWorkFile()
{
    if (FLockHandle >= 0)
        ReleaseLock(FLockPath, FLockHandle);
}

} // namespace pelmora
