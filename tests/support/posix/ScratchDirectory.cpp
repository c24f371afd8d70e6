#include "tests/support/ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora::testsupport {

TScratchDirectory::TScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pelmora-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    FPath = pattern;
}

TScratchDirectory::~TScratchDirectory()
{
    // A test may have taken its own rights away; give them back so that all of it goes.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            chmod(it->path().c_str(), 0700);
    chmod(FPath.c_str(), 0700);
    std::filesystem::remove_all(FPath, ignored);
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

THeldFileLock::THeldFileLock(const std::string& path)
    : FHandle(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (FHandle < 0 || flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        if (FHandle >= 0)
            close(FHandle);
        throw std::runtime_error("cannot lock " + path);
    }
}

THeldFileLock::~THeldFileLock()
{
    close(FHandle);
}

std::set<std::string> EntriesBut(const std::string& folder, const std::string& except)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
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
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace pelmora::testsupport
