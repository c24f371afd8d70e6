#include "feed/WorkFile.h"
#include "feed/WorkFileSystem.h"

#include "platform/windows/WideText.h"

#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <optional>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace pelmora {

namespace workfile {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// path in one spelling: full, long names, lower case, "\\" between its parts and at its end.
std::wstring Comparable(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(),
                                                nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    std::wstring spelled(full.size() + MAX_PATH, L'\0');
    const DWORD length = ::GetLongPathNameW(full.c_str(), spelled.data(), DWORD(spelled.size()));
    if (length > 0 && length < spelled.size()) {
        spelled.resize(length);
        full = spelled;
    }
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    if (!full.empty())
        ::CharLowerBuffW(full.data(), DWORD(full.size()));
    if (full.empty() || full.back() != L'\\')
        full += L'\\';
    return full;
}

// The system's folders that a program is installed into or comes with.
std::vector<std::wstring> SystemFolders()
{
    std::vector<std::wstring> folders;
    for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86,
                                    FOLDERID_ProgramFilesX64, FOLDERID_Windows}) {
        PWSTR known = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &known)))
            folders.push_back(Comparable(known));
        ::CoTaskMemFree(known);
    }
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432",
                                L"SystemRoot", L"windir"})
        if (const wchar_t* value = ::_wgetenv(name); value && *value)
            folders.push_back(Comparable(value));
    return folders;
}

} // namespace

// The lock is the open file itself: opened for nobody else to share and removed when closed, by
// its holder or by the system when the holder dies.
TLockAttempt TryLock(const std::string& path)
{
    const std::optional<std::wstring> wide = windows::WideFromUtf8(path);
    if (!wide)
        return {-1, false, ERROR_INVALID_NAME};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const HANDLE handle = ::CreateFileW(
            wide->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const int descriptor =
                ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
            if (descriptor >= 0)
                return {descriptor, false, 0};
            ::CloseHandle(handle);
            return {-1, false, ERROR_TOO_MANY_OPEN_FILES};
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            return {-1, true, 0};
        // A lock file its holder is closing refuses openers until it is gone: try again.
        if (error != ERROR_ACCESS_DENIED || !Exists(*wide))
            return {-1, false, int(error)};
        ::Sleep(5);
    }
    return {-1, true, 0};
}

void ReleaseLock(const std::string&, int handle)
{
    ::_close(handle); // the file goes with its last handle
}

std::vector<std::string> EntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    const std::optional<std::wstring> pattern = windows::WideFromUtf8(Join(folder, "*"));
    if (!pattern)
        return names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(pattern->c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(windows::Utf8FromWide(entry.cFileName));
    while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

// A writer holds its temporary file open without sharing its deletion, so only a file that
// nobody has open goes.
void RemoveIfNobodyWrites(const std::string& path)
{
    if (const std::optional<std::wstring> wide = windows::WideFromUtf8(path))
        ::DeleteFileW(wide->c_str());
}

int MakeFolders(const std::string& folder)
{
    // Past a drive ("C:\") or a share ("\\server\share\"), each part in turn.
    size_t start = 0;
    if (folder.size() >= 2 && folder[1] == ':')
        start = 2;
    else if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]))
        start = folder.find_first_of("\\/", folder.find_first_of("\\/", 2) + 1);
    for (size_t end = folder.find_first_of("\\/", start + 1);;
         end = folder.find_first_of("\\/", end + 1)) {
        const std::optional<std::wstring> part = windows::WideFromUtf8(folder.substr(0, end));
        if (!part)
            return ERROR_INVALID_NAME;
        if (!::CreateDirectoryW(part->c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS && !(error == ERROR_ACCESS_DENIED && Exists(*part)))
                return int(error);
        }
        if (end == std::string::npos)
            return 0;
    }
}

bool IsDiskFullError(int error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

int AllNamesTakenError()
{
    return ERROR_BUSY;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

std::string WithoutClosingSeparator(std::string folder)
{
    while (folder.size() > 1 && IsSeparator(folder.back())
           && !(folder.size() == 3 && folder[1] == ':'))
        folder.pop_back();
    return folder;
}

} // namespace workfile

std::string CacheFolder()
{
    std::string local;
    if (const wchar_t* value = ::_wgetenv(L"LOCALAPPDATA"); value && *value) {
        local = windows::Utf8FromWide(value);
    } else {
        PWSTR known = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)))
            local = windows::Utf8FromWide(known);
        ::CoTaskMemFree(known);
    }
    return workfile::Join(workfile::WithoutClosingSeparator(local), "Pelmora");
}

bool IsOwnProgramFolder(const std::string& folder)
{
    const std::optional<std::wstring> wide = windows::WideFromUtf8(folder);
    if (!wide)
        return false;
    const std::wstring spelled = workfile::Comparable(*wide);
    if (spelled.empty())
        return false;
    for (const std::wstring& system : workfile::SystemFolders())
        if (system.size() > 1 && spelled.starts_with(system))
            return false;
    return true;
}

std::string ExecutableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string utf8 = windows::Utf8FromWide(path);
    const size_t separator = utf8.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : utf8.substr(0, separator);
}

} // namespace pelmora
