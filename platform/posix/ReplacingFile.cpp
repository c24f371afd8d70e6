#include "platform/ReplacingFile.h"

#include "platform/Exceptions.h"

#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {
namespace {

// Follows symbolic links (chains too, relative ones against their own folder).
std::string ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(size_t(n));
        if (!target.empty() && target[0] != '/') {
            const size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                     target;
        }
        path = std::move(target);
    }
    return path;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A rename is durable only once the folder that holds the name is flushed too.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const char* const name = folder.empty() ? "." : folder.c_str();
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TReplacingFile::TReplacingFile(const std::string& fileName, std::optional<mode_t> newFileMode)
    : FFileName(fileName), FTarget(ResolveLinks(fileName))
{
    const std::string folder = FolderOf(FTarget);
    FPath = folder + "." + FTarget.substr(folder.size()) + ".XXXXXX";
    FHandle = ::mkostemp(FPath.data(), O_CLOEXEC);
    if (FHandle < 0)
        throw EFCreateError(fileName);
    // Keep an existing target's permission bits, never its set-id bits.
    struct stat st {};
    const mode_t mode = ::stat(FTarget.c_str(), &st) == 0
                            ? (st.st_mode & 0777)
                            : newFileMode.value_or(0666 & ~CurrentUmask());
    ::fchmod(FHandle, mode);
}

void TReplacingFile::LockTarget()
{
    // Never blocks, not even on a FIFO; a file that cannot be opened cannot be loaded either.
    const int fd = ::open(FTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    FTargetLock.emplace(fd, true);
    if (!LockExclusively(fd)) {
        FTargetLock.reset();
        throw EFCreateError(FFileName);
    }
}

TReplacingFile::~TReplacingFile()
{
    if (FHandle >= 0)
        ::close(FHandle);
    if (!FCommitted)
        ::unlink(FPath.c_str());
}

void TReplacingFile::Commit()
{
    if (::fsync(FHandle) != 0)
        throw EWriteError();
    const int handle = std::exchange(FHandle, -1);
    if (::close(handle) != 0)
        throw EWriteError();
    if (::rename(FPath.c_str(), FTarget.c_str()) != 0)
        throw EFCreateError(FFileName);
    FCommitted = true;
    // Loads that open the name from now on find the new file.
    FTargetLock.reset();
    SyncFolderOf(FTarget);
}

} // namespace pelmora
