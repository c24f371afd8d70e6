#include "app/behaviour/FetchStatus.h"

namespace pelmora {

namespace {

std::string Megabytes(int64_t bytes)
{
    constexpr int64_t kBytesPerMegabyte = int64_t(1) << 20;
    // Whole tenths in integers, so that no locale and no float rounding has a say.
    const int64_t tenths = (bytes * 10 + kBytesPerMegabyte / 2) / kBytesPerMegabyte;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

} // namespace

std::string FetchProgressText(int64_t received, int64_t total)
{
    std::string text = "Stahuji: " + Megabytes(received);
    if (total > 0)
        text += " z " + Megabytes(total);
    return text;
}

} // namespace pelmora
