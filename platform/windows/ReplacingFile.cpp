#include "platform/ReplacingFile.h"

#include "platform/Exceptions.h"
#include "platform/windows/SharedOpen.h"
#include "platform/windows/WideText.h"

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <utility>

#include <windows.h>

namespace pelmora {
namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Six letters and digits that differ between the tries of one process and between processes.
std::string UniqueSuffix()
{
    static std::atomic<uint64_t> counter{0};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t mixed = (uint64_t(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
                     (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ull;
    mixed ^= mixed >> 32;
    std::string suffix;
    for (int i = 0; i < 6; ++i, mixed /= 36)
        suffix.push_back(kDigits[mixed % 36]);
    return suffix;
}

void RemoveFile(const std::string& path)
{
    if (const std::optional<std::wstring> wide = windows::WideFromUtf8(path))
        ::DeleteFileW(wide->c_str());
}

} // namespace

// Windows has neither symbolic links that users make nor POSIX permission bits: the target is the
// name itself, and the new file takes the rights its folder hands down.
TReplacingFile::TReplacingFile(const std::string& fileName, std::optional<mode_t>)
    : FFileName(fileName), FTarget(fileName)
{
    const std::string folder = FolderOf(FTarget);
    const std::string stem = folder + "." + FTarget.substr(folder.size()) + ".";
    for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
        FPath = stem + UniqueSuffix();
        const std::optional<std::wstring> wide = windows::WideFromUtf8(FPath);
        if (!wide)
            break;
        const HANDLE handle =
            ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            break;
        }
        FHandle = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (FHandle < 0) {
            ::CloseHandle(handle);
            RemoveFile(FPath);
            break;
        }
    }
    if (FHandle < 0)
        throw EFCreateError(fileName);
}

void TReplacingFile::LockTarget()
{
    // Shared for every kind of access, as TFileStream opens it; a file that cannot be opened
    // cannot be loaded either.
    const HANDLE handle = windows::OpenSharedForReading(FTarget);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // Only files on disk take byte-range locks.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return;
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        return;
    }
    FTargetLock.emplace(descriptor, true);
    if (!LockExclusively(descriptor)) {
        FTargetLock.reset();
        throw EFCreateError(FFileName);
    }
}

TReplacingFile::~TReplacingFile()
{
    if (FHandle >= 0)
        ::_close(FHandle);
    if (!FCommitted)
        RemoveFile(FPath);
}

void TReplacingFile::Commit()
{
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(FHandle))))
        throw EWriteError();
    const int handle = std::exchange(FHandle, -1);
    if (::_close(handle) != 0)
        throw EWriteError();
    // A file held open cannot be replaced here: the lock goes just before.
    FTargetLock.reset();
    const std::optional<std::wstring> from = windows::WideFromUtf8(FPath);
    const std::optional<std::wstring> to = windows::WideFromUtf8(FTarget);
    // Write-through: the call returns once the new name is on the disk.
    if (!from || !to ||
        !::MoveFileExW(from->c_str(), to->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw EFCreateError(FFileName);
    FCommitted = true;
}

} // namespace pelmora
