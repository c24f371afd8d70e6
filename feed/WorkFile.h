// Where a fetched feed waits to be loaded: "local.xml" beside the executable when that folder
// takes files, else in the user's cache folder; locked so that two copies never share one.
// The rules live in WorkFile.cpp, what they need of the system in posix/ and windows/.
#pragma once

#include <string>

namespace pelmora {

// The per-user cache folder for our files: $XDG_CACHE_HOME/pelmora, else ~/.cache/pelmora;
// on Windows %LOCALAPPDATA%\Pelmora.
std::string CacheFolder();

// The folder of the running executable (from /proc/self/exe, on Windows GetModuleFileNameW);
// empty when it cannot be read.
std::string ExecutableFolder();

// Whether the work file may go into folder, the program's own: never a system folder. On Linux
// the folder must belong to the effective user, and that user must not be root, whose are all
// the system's folders; on Windows it must lie outside Program Files and the Windows folder.
bool IsOwnProgramFolder(const std::string& folder);
// executableDir when it is the program's own folder (IsOwnProgramFolder), else empty, which
// Claim and RemoveLeftoverDownloads take for the cache folder.
std::string BesideProgram(const std::string& executableDir);

// The message for a folder that takes no files, and the one for a full disk.
std::string CannotWriteFolderMessage(const std::string& folder);
extern const char* const kDiskFullMessage;

// What a program start does: removes the temporary download files that killed runs left where
// the work file would go, never those a running copy still writes. Reports nothing.
void RemoveLeftoverDownloads(const std::string& executableDir) noexcept;

// One claimed work file: its lock is held from the claim to the destruction, which releases it
// (the work file itself stays wherever the fetch sequence left it).
class TWorkFile {
public:
    // "local.xml" in executableDir when a file can be made there, else (and when executableDir
    // is empty) in CacheFolder() (made 0700 when missing on Linux). A name another copy holds
    // is passed over for "local.2.xml", "local.3.xml", ... in the same folder. Removes the temporary download files that a killed
    // run left in that folder, never those a running copy still writes. Raises Exception with
    // CannotWriteFolderMessage, or kDiskFullMessage, when neither folder takes a file.
    static TWorkFile Claim(const std::string& executableDir);

    TWorkFile(TWorkFile&& other) noexcept;
    TWorkFile& operator=(TWorkFile&&) = delete;
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;
    ~TWorkFile();

    // The work file's full path, in the file system's encoding.
    const std::string& Path() const { return FPath; }
    // The folder that holds it, without a closing separator.
    const std::string& Folder() const { return FFolder; }

private:
    TWorkFile(std::string folder, std::string path, std::string lockPath,
              int lockHandle) noexcept;

    std::string FFolder;
    std::string FPath;
    std::string FLockPath;
    int FLockHandle = -1;
};

} // namespace pelmora
