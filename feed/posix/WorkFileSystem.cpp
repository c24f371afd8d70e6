#include "feed/WorkFile.h"
#include "feed/WorkFileSystem.h"
#include "platform/Streams.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

namespace workfile {

namespace {

bool SameFile(int handle, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::lstat(path.c_str(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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

// A holder removes its lock file before letting go, so a lock won on a file no longer under
// that name is worthless: try again.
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

// A writer holds a lock on its own temporary file.
void RemoveIfNobodyWrites(const std::string& path)
{
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0)
        return;
    if (LockExclusively(handle) && SameFile(handle, path))
        ::unlink(path.c_str());
    ::close(handle);
}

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

bool IsDiskFullError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

int AllNamesTakenError()
{
    return EBUSY;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::string WithoutClosingSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace workfile

std::string CacheFolder()
{
    // A relative XDG_CACHE_HOME is invalid and ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return workfile::WithoutClosingSeparator(cache) + "/pelmora";
    return workfile::WithoutClosingSeparator(workfile::HomeFolder()) + "/.cache/pelmora";
}

bool IsOwnProgramFolder(const std::string& folder)
{
    struct stat status {};
    const uid_t user = ::geteuid();
    return user != 0 && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == user;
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

} // namespace pelmora
