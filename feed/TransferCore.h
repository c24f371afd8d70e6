// What a transfer is on every system: its request, its limits and how it ended. The public
// TTransfer (Transfer.cpp) drives it; posix/ and windows/ each carry it over their own network
// calls.
#pragma once

#include "feed/Transfer.h"

#include <memory>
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
    virtual void Fail(TTransferFailure kind, std::string why) = 0;
    // Gives up every handle; the partial file goes unless it was committed.
    virtual void Release() = 0;
    virtual TTransferProgress CurrentProgress() const = 0;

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
};

// A transfer over this system's network calls, idle.
std::unique_ptr<TTransferCore> MakeTransferCore();

} // namespace pelmora
