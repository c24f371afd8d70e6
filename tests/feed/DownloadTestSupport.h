// A fresh directory per test, removed afterwards, with helpers to look into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace pelmora::testfeeds {

// Owns one directory from construction to destruction. Copying is disabled because two owners
// would both delete the same path.
class TScratchDirectory {
public:
    TScratchDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp needs the six trailing X characters and
        // overwrites them in place, so pattern holds the real path afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pelmora-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        FPath = pattern;
    }
    ~TScratchDirectory()
    {
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchDirectory(const TScratchDirectory&) = delete;
    TScratchDirectory& operator=(const TScratchDirectory&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

    // Every entry's name, hidden ones included.
    std::set<std::string> Entries() const
    {
        // Looks at the top level only; a set makes comparisons independent of the listing order.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FPath))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string FPath;
};

inline std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as "", so check Entries where absent and empty must
    // differ.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace pelmora::testfeeds
