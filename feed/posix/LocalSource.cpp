#include "feed/LocalSource.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

TLocalSource OpenLocalSource(const std::string& path, int64_t maxBytes) noexcept
{
    try {
        // Looked at before it is opened: opening a device may itself do something.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0)
            return RefusedSource(TTransferFailure::FileNotFound,
                                 "cannot read " + path + ": " + std::strerror(errno));
        if (!S_ISREG(named.st_mode))
            return RefusedSource(TTransferFailure::NotRegularFile,
                                 path + " is not a regular file");
        // Should the name meanwhile stand for a FIFO, O_NONBLOCK keeps the open from waiting
        // for a writer; what was opened is checked again.
        const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (handle < 0)
            return RefusedSource(TTransferFailure::FileNotFound,
                                 "cannot read " + path + ": " + std::strerror(errno));
        struct stat opened {};
        if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(handle);
            return RefusedSource(TTransferFailure::NotRegularFile,
                                 path + " is not a regular file");
        }
        if (int64_t(opened.st_size) > maxBytes) {
            ::close(handle);
            return RefusedSource(TTransferFailure::TooLarge,
                                 path + " exceeds " + std::to_string(maxBytes) + " bytes");
        }
        return OpenedSource(handle, int64_t(opened.st_size));
    } catch (...) { // no memory for a message
        return RefusedSource(TTransferFailure::Other, {});
    }
}

void CloseLocalSource(int handle) noexcept
{
    if (handle >= 0)
        ::close(handle);
}

} // namespace pelmora
