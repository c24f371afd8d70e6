// One download, moved on by its caller a step at a time, so that a window can keep painting while
// it runs: libcurl's multi interface on Linux, WinHTTP on Windows. Knows nothing of any toolkit;
// the caller's thread does all the work.
#pragma once

#include "feed/TransferFailure.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pelmora {

// The largest body accepted, counted in decoded bytes.
inline constexpr int64_t kMaxDownloadBytes = int64_t(100) * 1024 * 1024;

// What a transfer may take before it fails; the defaults are the program's limits.
struct TTransferLimits {
    long ConnectTimeoutSeconds = 20;
    // Fewer bytes a second than this, on average over the last AverageWindowSeconds, fails.
    long MinAverageBytesPerSecond = 1024;
    long AverageWindowSeconds = 30;
    // Any transfer still running after this long fails.
    long TotalSeconds = 300;
    int64_t MaxBodyBytes = kMaxDownloadBytes;
    long MaxRedirects = 10;
};

// The limits used where none are given (DownloadToFile, FetchWorkFile); tests shorten them.
TTransferLimits DefaultTransferLimits();
void SetDefaultTransferLimits(const TTransferLimits& limits);

// Bytes received so far, as sent (before decoding), and the length the server announced.
struct TTransferProgress {
    int64_t Received = 0;
    int64_t Total = -1; // -1: not announced
};

enum class TTransferState { Idle, Running, Done, Failed, Cancelled };

// The part each system carries (posix/, windows/).
class TTransferCore;

// Fetches url (http, https or file) into fileName. The body goes to a new temporary file
// ".NAME.XXXXXX" beside fileName, locked while written and renamed over fileName only when the
// transfer succeeded; every other end removes it and leaves fileName as it was.
class TTransfer {
public:
    TTransfer(std::string url, std::string fileName,
              TTransferLimits limits = DefaultTransferLimits());
    // Cancels a running transfer, which removes its partial file.
    ~TTransfer();
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    // Never raises; a failure to start shows as Failed. Does nothing unless Idle.
    void Start();
    // Waits at most timeoutMs for network activity, moves the transfer on and returns the
    // state; returns at once when the transfer is not running.
    TTransferState Advance(int timeoutMs);
    // At once: a running (or idle) transfer becomes Cancelled and its partial file is gone.
    void Cancel();

    TTransferState State() const;
    TTransferProgress Progress() const;
    TTransferFailure Failure() const;
    // The last HTTP status the server answered with; 0 before any answer or for file:.
    long HttpStatus() const;
    // Why it failed, in English, for logs and tests; never shown to the user.
    const std::string& Error() const;
    // Once Done: the address the body came from, after redirects (the address asked for, for
    // file:), and the final answer's Content-Type and Content-Location as sent, empty when it
    // had none (always for file:).
    const std::string& FinalUrl() const;
    const std::string& ContentType() const;
    const std::string& ContentLocation() const;

private:
    std::unique_ptr<TTransferCore> F;
};

} // namespace pelmora
