// What the work file needs of the system: lock files, a folder's names, folders made, and the
// user's cache folder. posix/ and windows/ implement it; WorkFile.cpp holds the rules.
#pragma once

#include <string>
#include <vector>

namespace pelmora::workfile {

// The outcome of trying a lock file: held (Handle), taken by another copy, or not makeable
// (Error, the system's code).
struct TLockAttempt {
    int Handle = -1;
    bool Taken = false;
    int Error = 0;
};

// Takes the lock file at path without waiting, making it when missing.
TLockAttempt TryLock(const std::string& path);
// Lets the lock go and removes its file, so that no lock is won on a dying file.
void ReleaseLock(const std::string& path, int handle);

// The names in folder; none when it cannot be read.
std::vector<std::string> EntryNames(const std::string& folder);
// Removes the temporary download file at path unless a running copy still writes it.
void RemoveIfNobodyWrites(const std::string& path);

// Makes folder and its missing parents, each private to the user; 0 or the system's code.
int MakeFolders(const std::string& folder);
bool IsDiskFullError(int error);
// The code for "every name was taken".
int AllNamesTakenError();

// folder and name joined with the system's separator.
std::string Join(const std::string& folder, const std::string& name);
// folder without the separators it ends in (a root keeps its own).
std::string WithoutClosingSeparator(std::string folder);

} // namespace pelmora::workfile
