#include "feed/LocalSource.h"

#include "platform/AsciiText.h"
#include "platform/windows/WideText.h"

#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <optional>

#include <windows.h>

namespace pelmora {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A name in the device namespace ("\\.\pipe\x", "\\.\COM1"), or whose last part is a reserved
// device name ("NUL", "com1.xml"): opening one may wait or talk to the device, so it is refused
// by its name before anything opens it.
bool NamesADevice(const std::string& path)
{
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.'
        && IsSeparator(path[3]))
        return true;
    // "\\?\" before a drive or a share is a long path; before anything else, an object's name.
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '?'
        && IsSeparator(path[3])) {
        const std::string rest = path.substr(4);
        const bool drive = rest.size() >= 2 && rest[1] == ':';
        const bool share = rest.size() >= 4 && AsciiLower(rest[0]) == 'u'
                           && AsciiLower(rest[1]) == 'n' && AsciiLower(rest[2]) == 'c'
                           && IsSeparator(rest[3]);
        if (!drive && !share)
            return true;
    }
    const size_t start = path.find_last_of("\\/:") == std::string::npos
                             ? 0
                             : path.find_last_of("\\/:") + 1;
    std::string base = path.substr(start, path.find('.', start) - start);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    base = AsciiLowered(base);
    for (const char* name : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (base == name)
            return true;
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt"))
           && base[3] >= '0' && base[3] <= '9';
}

} // namespace

TLocalSource OpenLocalSource(const std::string& path, int64_t maxBytes) noexcept
{
    try {
        const std::optional<std::wstring> wide = windows::WideFromUtf8(path);
        if (!wide)
            return RefusedSource(TTransferFailure::FileNotFound, "no such file: " + path);
        if (NamesADevice(path))
            return RefusedSource(TTransferFailure::NotRegularFile, path + " names a device");
        const DWORD attributes = ::GetFileAttributesW(wide->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return RefusedSource(TTransferFailure::FileNotFound, "cannot read " + path);
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            return RefusedSource(TTransferFailure::NotRegularFile,
                                 path + " is not a regular file");
        const HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return RefusedSource(TTransferFailure::FileNotFound, "cannot read " + path);
        // What was opened is checked again: the name may stand for something else by now.
        BY_HANDLE_FILE_INFORMATION information{};
        LARGE_INTEGER size{};
        if (::GetFileType(file) != FILE_TYPE_DISK
            || !::GetFileInformationByHandle(file, &information)
            || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            || !::GetFileSizeEx(file, &size)) {
            ::CloseHandle(file);
            return RefusedSource(TTransferFailure::NotRegularFile,
                                 path + " is not a regular file");
        }
        if (int64_t(size.QuadPart) > maxBytes) {
            ::CloseHandle(file);
            return RefusedSource(TTransferFailure::TooLarge,
                                 path + " exceeds " + std::to_string(maxBytes) + " bytes");
        }
        const int handle =
            ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
        if (handle < 0) {
            ::CloseHandle(file);
            return RefusedSource(TTransferFailure::Other, "no descriptor for " + path);
        }
        return OpenedSource(handle, int64_t(size.QuadPart));
    } catch (...) { // no memory for a message
        return RefusedSource(TTransferFailure::Other, {});
    }
}

void CloseLocalSource(int handle) noexcept
{
    if (handle >= 0)
        ::_close(handle);
}

} // namespace pelmora
