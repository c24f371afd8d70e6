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

// The file's bytes; empty when it cannot be read.
std::string ReadAll(const std::string& path);
// Replaces the file with bytes; raises std::runtime_error when that fails.
void WriteAll(const std::string& path, const std::string& bytes);

} // namespace pelmora::testsupport
