// Fetches an address into a file in one blocking call, reducing every outcome to success or
// failure: a TTransfer run to its end, for callers that need no window kept alive meanwhile.
#pragma once

#include "feed/Transfer.h"

#include <string>

namespace pelmora {

// Runs a TTransfer of url into fileName until it ends. Never raises; on failure returns false,
// leaves fileName as it was and, when error is given, says why there (cleared on success).
bool DownloadToFile(const std::string& url, const std::string& fileName,
                    const TTransferLimits& limits, std::string* error = nullptr);
// The same with DefaultTransferLimits().
bool DownloadToFile(const std::string& url, const std::string& fileName,
                    std::string* error = nullptr);

} // namespace pelmora
