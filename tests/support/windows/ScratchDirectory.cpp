#include "tests/support/ScratchDirectory.h"

#include "platform/windows/WideText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include <windows.h>

namespace pelmora::testsupport {

TScratchDirectory::TScratchDirectory()
{
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    std::string folder = windows::Utf8FromWide(std::wstring_view(base, length));
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/pelmora-test-" + std::to_string(random() % 1000000);
        if (::CreateDirectoryW(windows::WideFromUtf8(path).value().c_str(), nullptr)) {
            FPath = path;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made in " + folder);
}

TScratchDirectory::~TScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(FPath), ignored);
}

std::string TScratchDirectory::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = File(name);
    WriteAll(path, bytes);
    return path;
}

std::set<std::string> TScratchDirectory::Entries() const
{
    return EntriesBut(FPath);
}

// A writer holds its file open for others to read but not to delete, as a running copy holds
// the temporary file it downloads into.
THeldFileLock::THeldFileLock(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(windows::WideFromUtf8(path).value().c_str(),
                                        GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot hold " + path);
    FHandle = int(reinterpret_cast<intptr_t>(handle));
}

THeldFileLock::~THeldFileLock()
{
    ::CloseHandle(reinterpret_cast<HANDLE>(intptr_t(FHandle)));
}

std::set<std::string> EntriesBut(const std::string& folder, const std::string& except)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
        const std::u8string name = entry.path().filename().u8string();
        names.insert(std::string(name.begin(), name.end()));
    }
    names.erase(except);
    return names;
}

bool HoldsTemporaryFileOf(const std::set<std::string>& names, const std::string& fileName)
{
    const std::string prefix = "." + fileName + ".";
    for (const std::string& name : names)
        if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace pelmora::testsupport
