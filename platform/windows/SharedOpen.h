// Opening an existing file for reading as a POSIX file opens: shared for every kind of access.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora::windows {

// The file at a UTF-8 path opened for reading, others free to read, write and delete it;
// INVALID_HANDLE_VALUE where it cannot be opened or the path is not UTF-8.
HANDLE OpenSharedForReading(const std::string& path);

} // namespace pelmora::windows
