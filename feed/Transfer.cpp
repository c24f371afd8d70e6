#include "feed/Transfer.h"

#include "feed/AddressCredentials.h"
#include "feed/TransferCore.h"

#include <utility>

namespace pelmora {

namespace {

// What every system's failure comes to: a 401 is the login's, and no password of an address
// stays in the text a log may show.
void SettleFailure(TTransferCore& core)
{
    if (core.State != TTransferState::Failed)
        return;
    if (core.Failure == TTransferFailure::HttpStatus && core.HttpStatus == 401)
        core.Failure = TTransferFailure::LoginRequired;
    core.Error = HidePasswords(core.Error);
}

} // namespace

TTransfer::TTransfer(std::string url, std::string fileName, TTransferLimits limits)
    : F(MakeTransferCore())
{
    F->Url = std::move(url);
    F->FileName = std::move(fileName);
    F->Limits = limits;
}

TTransfer::~TTransfer() = default;

void TTransfer::Start()
{
    if (F->State != TTransferState::Idle)
        return;
    try {
        F->Begin();
    } catch (const TStartFailure& failure) {
        F->Fail(failure.Kind, failure.what());
    } catch (const std::exception& failure) {
        F->Fail(TTransferFailure::Other, failure.what());
    }
    SettleFailure(*F);
}

TTransferState TTransfer::Advance(int timeoutMs)
{
    if (F->State == TTransferState::Running) {
        try {
            F->Step(timeoutMs);
        } catch (const std::exception& failure) { // out of memory for a message, at worst
            F->Fail(TTransferFailure::Other, failure.what());
        }
        SettleFailure(*F);
    }
    return F->State;
}

void TTransfer::Cancel()
{
    if (F->State != TTransferState::Running && F->State != TTransferState::Idle)
        return;
    F->Release();
    F->State = TTransferState::Cancelled;
    F->Error = "cancelled";
}

TTransferState TTransfer::State() const
{
    return F->State;
}

TTransferProgress TTransfer::Progress() const
{
    return F->CurrentProgress();
}

TTransferFailure TTransfer::Failure() const
{
    return F->Failure;
}

long TTransfer::HttpStatus() const
{
    return F->HttpStatus;
}

const std::string& TTransfer::Error() const
{
    return F->Error;
}

const std::string& TTransfer::FinalUrl() const
{
    return F->FinalUrl;
}

const std::string& TTransfer::ContentType() const
{
    return F->ContentType;
}

const std::string& TTransfer::ContentLocation() const
{
    return F->ContentLocation;
}

} // namespace pelmora
