// Fetches an address into a file, synchronously, reducing every outcome to success or failure.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

// The largest body accepted, counted in decoded bytes.
inline constexpr int64_t kMaxDownloadBytes = int64_t(100) * 1024 * 1024;

// How long and how much a download may take before it fails.
struct TDownloadLimits {
    long ConnectTimeoutSeconds = 20;
    long LowSpeedBytesPerSecond = 1;  // slower than this ...
    long LowSpeedSeconds = 60;        // ... for this long fails
    int64_t MaxBodyBytes = kMaxDownloadBytes;
    long MaxRedirects = 10;
};

// The limits DownloadToFile uses when none are given; tests shorten them.
TDownloadLimits DefaultDownloadLimits();
void SetDefaultDownloadLimits(const TDownloadLimits& limits);

// Fetches url (http, https or file) into fileName. The body goes to a new temporary file beside
// fileName, renamed over it only when the transfer succeeded, so the file ends up readable by
// its owner only. Never raises; on failure returns false, leaves fileName as it was and, when
// error is given, says why there (cleared on success).
bool DownloadToFile(const std::string& url, const std::string& fileName,
                    const TDownloadLimits& limits, std::string* error = nullptr);
bool DownloadToFile(const std::string& url, const std::string& fileName,
                    std::string* error = nullptr);

} // namespace pelmora
