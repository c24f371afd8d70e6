// Streams over C runtime descriptors, read and written through their Win32 handles, and the file
// opened for its readers.
#include "platform/Streams.h"

#include "platform/Exceptions.h"
#include "platform/windows/SharedOpen.h"
#include "platform/windows/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace pelmora {
namespace {

HANDLE OsHandle(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// ReadFile and WriteFile take 32-bit counts.
constexpr int64_t kLargestTransfer = int64_t(1) << 30;

// The lock lies on the last byte a file could have, where no reader ever reads: Windows' locks
// are mandatory, and one on the file's bytes would keep plain readers out as well.
OVERLAPPED LockPlace()
{
    OVERLAPPED place{};
    place.Offset = 0xFFFFFFFEu;
    place.OffsetHigh = 0x7FFFFFFFu;
    return place;
}

} // namespace

THandleStream::THandleStream(int handle, bool ownsHandle)
    : FHandle(handle), FOwnsHandle(ownsHandle) {}

THandleStream::~THandleStream()
{
    if (!FOwnsHandle || FHandle < 0)
        return;
    // Windows frees a closed handle's locks only at some later time; the next opener must not
    // find this one still held.
    OVERLAPPED place = LockPlace();
    ::UnlockFileEx(OsHandle(FHandle), 0, 1, 0, &place);
    ::_close(FHandle);
}

int64_t THandleStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    const HANDLE handle = OsHandle(FHandle);
    int64_t total = 0;
    // A pipe may deliver less than asked before the end; keep reading until it says 0.
    while (total < count) {
        DWORD got = 0;
        const DWORD ask = DWORD(std::min(count - total, kLargestTransfer));
        if (!::ReadFile(handle, out + total, ask, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                break;  // the writer closed its end: the end of the stream
            throw EStreamError("Stream read error: " + windows::SystemErrorText(error));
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
    const HANDLE handle = OsHandle(FHandle);
    int64_t total = 0;
    while (total < count) {
        DWORD put = 0;
        const DWORD offer = DWORD(std::min(count - total, kLargestTransfer));
        if (!::WriteFile(handle, in + total, offer, &put, nullptr) || put == 0)
            break;
        total += put;
    }
    return total;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                       : origin == TSeekOrigin::soCurrent   ? FILE_CURRENT
                                                            : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER result{};
    if (!::SetFilePointerEx(OsHandle(FHandle), distance, &result, method))
        throw EStreamError("Stream seek error: " + windows::SystemErrorText(::GetLastError()));
    return int64_t(result.QuadPart);
}

TFileStream::TFileStream(const std::string& fileName) : FFileName(fileName)
{
    // Shared for every kind of access, as a POSIX file is: the lock keeps writers out.
    const HANDLE handle = windows::OpenSharedForReading(fileName);
    if (handle == INVALID_HANDLE_VALUE)
        throw EFOpenError(fileName);  // a folder too: it opens only with backup semantics
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                                _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        throw EFOpenError(fileName);
    }
    // Only files on disk take byte-range locks.
    if (::GetFileType(handle) == FILE_TYPE_DISK && !LockShared(descriptor)) {
        ::_close(descriptor);
        throw EFOpenError(fileName);
    }
    FHandle = descriptor;
    FOwnsHandle = true;
}

int64_t TFileStream::Size()
{
    const HANDLE handle = OsHandle(FHandle);
    LARGE_INTEGER size{};
    if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &size))
        return int64_t(size.QuadPart);
    return TStream::Size();
}

bool LockExclusively(int handle)
{
    OVERLAPPED place = LockPlace();
    return ::LockFileEx(OsHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                        1, 0, &place) != 0;
}

bool LockShared(int handle)
{
    OVERLAPPED place = LockPlace();
    return ::LockFileEx(OsHandle(handle), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) != 0;
}

int64_t WriteSome(int handle, const char* data, size_t size)
{
    return ::_write(handle, data, unsigned(std::min<size_t>(size, 1u << 30)));
}

} // namespace pelmora
