#include "feed/Transfer.h"

#include <mutex>

namespace pelmora {

namespace {

std::mutex& DefaultLimitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

TTransferLimits& DefaultLimitsStore()
{
    static TTransferLimits limits;
    return limits;
}

} // namespace

TTransferLimits DefaultTransferLimits()
{
    std::lock_guard lock(DefaultLimitsMutex());
    return DefaultLimitsStore();
}

void SetDefaultTransferLimits(const TTransferLimits& limits)
{
    std::lock_guard lock(DefaultLimitsMutex());
    DefaultLimitsStore() = limits;
}

} // namespace pelmora
