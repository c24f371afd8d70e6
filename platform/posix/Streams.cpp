// Streams over POSIX file descriptors, and the file opened for its readers.
#include "platform/Streams.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

THandleStream::THandleStream(int handle, bool ownsHandle)
    : FHandle(handle), FOwnsHandle(ownsHandle) {}

THandleStream::~THandleStream()
{
    if (FOwnsHandle && FHandle >= 0)
        ::close(FHandle);
}

int64_t THandleStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    int64_t total = 0;
    // A descriptor may deliver less than asked before the end; keep reading until it says 0.
    while (total < count) {
        const ssize_t got = ::read(FHandle, out + total, size_t(count - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EStreamError(std::string("Stream read error: ") + std::strerror(errno));
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

int64_t THandleStream::Write(const void* buffer, int64_t count)
{
    const auto* in = static_cast<const char*>(buffer);
    int64_t total = 0;
    while (total < count) {
        const ssize_t put = ::write(FHandle, in + total, size_t(count - total));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (put == 0)
            break;
        total += put;
    }
    return total;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent   ? SEEK_CUR
                                                          : SEEK_END;
    const off_t result = ::lseek(FHandle, off_t(offset), whence);
    if (result < 0)
        throw EStreamError(std::string("Stream seek error: ") + std::strerror(errno));
    return int64_t(result);
}

TFileStream::TFileStream(const std::string& fileName) : FFileName(fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw EFOpenError(fileName);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || !LockShared(fd)) {
        ::close(fd);
        throw EFOpenError(fileName);
    }
    FHandle = fd;
    FOwnsHandle = true;
}

int64_t TFileStream::Size()
{
    struct stat st {};
    if (::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode))
        return int64_t(st.st_size);
    return TStream::Size();
}

bool LockExclusively(int handle) { return ::flock(handle, LOCK_EX | LOCK_NB) == 0; }

bool LockShared(int handle) { return ::flock(handle, LOCK_SH | LOCK_NB) == 0; }

int64_t WriteSome(int handle, const char* data, size_t size)
{
    for (;;) {
        const ssize_t written = ::write(handle, data, size);
        if (written >= 0 || errno != EINTR)
            return int64_t(written);
    }
}

} // namespace pelmora
