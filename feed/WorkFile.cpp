#include "feed/WorkFile.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

const char* const kDiskFullMessage = "Na disku není dost místa!";

namespace {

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

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::string WithoutClosingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool SameFile(int handle, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::lstat(path.c_str(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The outcome of trying a lock file: held (Handle), taken by another copy, or not makeable.
struct TLockAttempt {
    int Handle = -1;
    bool Taken = false;
    int Error = 0;
};

// Takes the lock file at path without waiting. A holder removes its lock file before letting
// go, so a lock won on a file no longer under that name is worthless: try again.
TLockAttempt TryLock(const std::string& path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int handle =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (handle < 0)
            return {-1, false, errno};
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(handle);
            if (error == EWOULDBLOCK)
                return {-1, true, 0};
            return {-1, false, error};
        }
        if (SameFile(handle, path))
            return {handle, false, 0};
        ::close(handle);
    }
    return {-1, true, 0};
}

void ReleaseLock(const std::string& path, int handle)
{
    ::unlink(path.c_str()); // while still held, so nobody wins a lock on the dying file
    ::close(handle);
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

std::vector<std::string> EntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes the temporary files of workName that nobody writes: a writer holds a lock on its own.
void RemoveUnlockedTemporaries(const std::string& folder, const std::string& workName)
{
    const std::string prefix = "." + workName + ".";
    for (const std::string& name : EntryNames(folder)) {
        if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 6)
            continue;
        const std::string path = Join(folder, name);
        const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (handle < 0)
            continue;
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0 && SameFile(handle, path))
            ::unlink(path.c_str());
        ::close(handle);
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
    return {"", "", "", -1, EBUSY};
}

// Makes folder and its missing parents, each private to the user.
int MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    return {};
}

} // namespace

std::string CacheFolder()
{
    // A relative XDG_CACHE_HOME is invalid and ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return WithoutClosingSlash(cache) + "/pelmora";
    return WithoutClosingSlash(HomeFolder()) + "/.cache/pelmora";
}

std::string ExecutableFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(size_t(length));
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CannotWriteFolderMessage(const std::string& folder)
{
    return "Do složky " + folder + " nelze zapisovat!";
}

TWorkFile TWorkFile::Claim(const std::string& executableDir)
{
    const std::string beside = WithoutClosingSlash(executableDir.empty() ? "." : executableDir);
    TClaimAttempt claim = ClaimIn(beside);
    std::string folder = beside;
    if (claim.Handle < 0) {
        folder = CacheFolder();
        const int made = MakeFolders(folder);
        claim = made == 0 ? ClaimIn(folder) : TClaimAttempt{"", "", "", -1, made};
    }
    if (claim.Handle < 0) {
        if (claim.Error == ENOSPC || claim.Error == EDQUOT)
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
