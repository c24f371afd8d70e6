// What a transfer is on every system: its request, its limits, its body and how it ended. The
// public TTransfer (Transfer.cpp) drives it; the rules every system keeps alike (the limits, the
// body's cap, lock and writes, commit and fail) are here (TransferCore.cpp); posix/ and windows/
// each carry it over their own network calls.
#pragma once

#include "feed/RateWindow.h"
#include "feed/Transfer.h"

#include "platform/ReplacingFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelmora {

// A failure while setting a transfer up, caught inside Start.
class TStartFailure : public std::runtime_error {
public:
    TStartFailure(TTransferFailure kind, const std::string& why)
        : std::runtime_error(why), Kind(kind) {}
    TTransferFailure Kind;
};

class TTransferCore {
public:
    virtual ~TTransferCore() = default;

    // Sets the transfer going; raises TStartFailure where it cannot.
    virtual void Begin() = 0;
    // Waits at most timeoutMs for activity and moves a running transfer on.
    virtual void Step(int timeoutMs) = 0;
    // Ends as Failed with kind and why; the partial file goes.
    virtual void Fail(TTransferFailure kind, std::string why);
    // Gives up every handle; the partial file goes unless it was committed.
    virtual void Release() = 0;
    TTransferProgress CurrentProgress() const { return Progress; }

    std::string Url;
    std::string FileName;
    TTransferLimits Limits;
    TTransferState State = TTransferState::Idle;
    TTransferFailure Failure = TTransferFailure::None;
    long HttpStatus = 0;
    std::string Error;
    // Where the body came from, set when it is committed.
    std::string FinalUrl;
    std::string ContentType;
    std::string ContentLocation;

    // Bytes received so far, as sent, and the announced length.
    TTransferProgress Progress;
    // The temporary file the decoded body goes to, and how much of it is written.
    std::optional<TReplacingFile> Body;
    int64_t Written = 0;
    // Why AppendBody refused bytes, for FailForBody to report.
    bool BodyTooLarge = false;
    int WriteErrno = 0;
    TTransferClock::time_point Started;
    std::optional<TRateWindow> Rate;
    // A file: address read directly, a piece each step.
    int Source = -1;

protected:
    // Makes the temporary file and takes its lock; raises TStartFailure where it cannot.
    void OpenBody(std::optional<mode_t> newFileMode = std::nullopt);
    // Opens the local file path names, checked before a byte is read; raises TStartFailure.
    void OpenSource(const std::string& path);
    // Starts the clock of the limits; the transfer is Running.
    void StartRunning();
    // How long a step may wait for activity: at most timeoutMs, never past the total limit.
    int WaitMs(int timeoutMs) const;
    // Fails a transfer still running past the total limit; true when it did.
    bool FailIfTimeIsUp(TTransferClock::time_point now);
    // Fails a transfer that received too little over the rate window; true when it did.
    bool FailIfTooSlow(TTransferClock::time_point now);
    // Appends decoded bytes to the body within the cap; false, with BodyTooLarge or WriteErrno
    // set, when it did not. Safe in a network library's callback: it never fails the transfer.
    bool AppendBody(const char* data, size_t size) noexcept;
    // Fails for what AppendBody refused; true when it did.
    bool FailForBody();
    // Copies the next pieces of the local file into the body; commits at its end.
    void StepSource();
    // Flushes the body before it is committed, where the system tells a full disk that way;
    // false once it has failed the transfer.
    virtual bool FlushBody() { return true; }
    // Renames the body over the file: Done, or Failed where it cannot.
    void CommitBody();
    // Closes the local file and removes the body unless it was committed.
    void ReleaseBody();
};

// Whether the system's error code says the disk (or the user's quota) is full.
bool IsDiskFull(int error);
// The failure a write that failed with error is.
TTransferFailure WriteFailure(int error);

// A transfer over this system's network calls, idle.
std::unique_ptr<TTransferCore> MakeTransferCore();

} // namespace pelmora
