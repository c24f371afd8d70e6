#include "feed/Download.h"

#include <exception>

namespace pelmora {

namespace {

// How long one blocking step waits; the loop ends with the transfer, so this only sets how
// often the limits are checked.
constexpr int kStepMs = 200;

// Says why into error, when given; a failure to say so must not break the no-raise promise.
void Report(std::string* error, const std::string& why) noexcept
{
    if (!error)
        return;
    try {
        *error = why;
    } catch (...) {
        error->clear();
    }
}

} // namespace

bool DownloadToFile(const std::string& url, const std::string& fileName,
                    const TTransferLimits& limits, std::string* error)
{
    try {
        TTransfer transfer(url, fileName, limits);
        transfer.Start();
        while (transfer.Advance(kStepMs) == TTransferState::Running) {
        }
        Report(error, transfer.Error());
        return transfer.State() == TTransferState::Done;
    } catch (const std::exception& failure) {
        Report(error, failure.what());
    } catch (...) {
        Report(error, "unknown failure");
    }
    return false;
}

bool DownloadToFile(const std::string& url, const std::string& fileName, std::string* error)
{
    try {
        return DownloadToFile(url, fileName, DefaultTransferLimits(), error);
    } catch (...) {
        Report(error, "the default limits are out of reach"); // the lock can throw
        return false;
    }
}

} // namespace pelmora
