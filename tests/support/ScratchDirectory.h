// A fresh directory per test, removed with everything in it, and the file helpers around it.
#pragma once

#include <set>
#include <string>

namespace pelmora::testsupport {

class TScratchDirectory {
public:
    // Made under TMPDIR (else /tmp), private to the user.
    TScratchDirectory();
    ~TScratchDirectory();
    TScratchDirectory(const TScratchDirectory&) = delete;
    TScratchDirectory& operator=(const TScratchDirectory&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }
    // Writes bytes as they are into a file of the directory; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Every entry's name, hidden ones included.
    std::set<std::string> Entries() const;

private:
    std::string FPath;
};

// A file held open with an exclusive lock (flock), as a running copy holds the files it writes.
class THeldFileLock {
public:
    // Creates the file when missing; raises std::runtime_error when it cannot be locked.
    explicit THeldFileLock(const std::string& path);
    ~THeldFileLock();
    THeldFileLock(const THeldFileLock&) = delete;
    THeldFileLock& operator=(const THeldFileLock&) = delete;

private:
    int FHandle = -1;
};

// The names in folder, hidden ones included, but for except.
std::set<std::string> EntriesBut(const std::string& folder, const std::string& except = "");

// Whether names hold a temporary file ".NAME.XXXXXX" made beside the file named fileName.
bool HoldsTemporaryFileOf(const std::set<std::string>& names, const std::string& fileName);

// The file's bytes; empty when it cannot be read.
std::string ReadAll(const std::string& path);
// Replaces the file with bytes; raises std::runtime_error when that fails.
void WriteAll(const std::string& path, const std::string& bytes);

} // namespace pelmora::testsupport
