// A file written beside its target and moved over it in one step once complete, so that the
// file the user had stays whole until the new one is: a veto, a full disk or a crash never
// costs it.
#pragma once

#include "platform/Streams.h"

#include <optional>
#include <string>

#include <sys/types.h>

namespace pelmora {

class TReplacingFile {
public:
    // Makes ".NAME.XXXXXX" exclusively in the folder of the file fileName names, following
    // symbolic links so that a link keeps pointing at the replaced file. The new file takes an
    // existing target's permission bits, else newFileMode (by default 0666 less the umask).
    // On Windows, which has neither, the target is fileName itself and the new file takes the
    // rights its folder hands down. Raises EFCreateError(fileName) when the file cannot be made.
    explicit TReplacingFile(const std::string& fileName,
                            std::optional<mode_t> newFileMode = std::nullopt);
    // Removes the file unless committed.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Holds the exclusive lock (LockExclusively) on the file that Commit replaces, so that no
    // load (TFileStream's shared lock) opens it meanwhile, until the new file has taken its place;
    // on Windows, where a file held open cannot be replaced, until just before. Nothing to hold
    // when no such file exists yet. Raises EFCreateError(fileName) when a reader or another
    // writer holds it.
    void LockTarget();

    // The open file's descriptor, valid until Commit.
    int Handle() const { return FHandle; }
    // Where the bytes go until Commit.
    const std::string& TemporaryPath() const { return FPath; }
    // The file that Commit replaces: fileName with its links followed.
    const std::string& Target() const { return FTarget; }

    // Flushes the bytes to disk, closes the file and renames it over the target (on Windows
    // with MoveFileExW, written through). Raises EWriteError when the flush or the close fails,
    // EFCreateError(fileName) when the rename does, as on Windows for a target another program
    // holds open; the temporary file is removed either way.
    void Commit();

private:
    std::string FFileName;
    std::string FTarget;
    std::string FPath;
    int FHandle = -1;
    bool FCommitted = false;
    std::optional<THandleStream> FTargetLock;  // the replaced file's descriptor, while locked
};

} // namespace pelmora
