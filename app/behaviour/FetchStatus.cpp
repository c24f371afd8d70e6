#include "app/behaviour/FetchStatus.h"

namespace pelmora {

namespace {

constexpr int64_t kBytesPerKilobyte = 1024;
constexpr int64_t kBytesPerMegabyte = kBytesPerKilobyte * 1024;

// Whole numbers only, so that no locale and no float rounding has a say.
std::string Size(int64_t bytes)
{
    const int64_t kilobytes = (bytes + kBytesPerKilobyte - 1) / kBytesPerKilobyte;
    if (kilobytes < 1024)
        return std::to_string(kilobytes) + " kB";
    const int64_t tenths = (bytes * 10 + kBytesPerMegabyte / 2) / kBytesPerMegabyte;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

} // namespace

std::string SizeText(int64_t bytes)
{
    return Size(bytes);
}

std::string FetchProgressText(int64_t received, int64_t total)
{
    std::string text = "Stahuji: " + Size(received);
    if (total > 0)
        text += " z " + Size(total);
    return text;
}

} // namespace pelmora
