// A feed on the local disk: the path a file: address names, and the file opened so that only a
// regular file within the size cap is read and no open ever waits (a FIFO, a device, a socket or
// a folder is refused before anything is read from it). posix/ and windows/ open it.
#pragma once

#include "feed/TransferFailure.h"
#include "feed/Url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

class TLumXMLParser;

// An opened local source: Handle (a descriptor, on Windows the C runtime's) owned by the caller,
// or -1 with Failure and Why (English, for logs) saying why it was refused.
struct TLocalSource {
    int Handle = -1;
    int64_t Size = 0;
    TTransferFailure Failure = TTransferFailure::None;
    std::string Why;
};

// A source refused for failure, why saying so.
TLocalSource RefusedSource(TTransferFailure failure, std::string why);
// A source opened as handle, of size bytes.
TLocalSource OpenedSource(int handle, int64_t size);

// Opens path for reading when it names a regular file of at most maxBytes: FileNotFound when it
// cannot be read, NotRegularFile for anything else than a regular file, TooLarge past the cap
// (decided by the file's size, without reading it). Never waits on the file and never raises.
TLocalSource OpenLocalSource(const std::string& path, int64_t maxBytes) noexcept;
// Closes what OpenLocalSource opened.
void CloseLocalSource(int handle) noexcept;

// Loads the local file at path into parser as LoadFromFile does, after OpenLocalSource's checks
// and with a UTF-16 document converted to UTF-8 first; gives the charset the loaded bytes declare.
// Raises EFOpenError for a file that cannot be read, Exception with the failure's status text
// (FailureStatusText) for one refused, and Exception(kUtf32Message) for a UTF-32 document.
std::string LoadLocalFile(TLumXMLParser& parser, const std::string& path, int64_t maxBytes);

} // namespace pelmora
