// What the status bar says about a fetch: how much has arrived, or that the user cancelled.
#pragma once

#include <QString>

#include <cstdint>

namespace pelmora {

// Shown when the user cancelled a fetch.
inline constexpr char kFetchCancelledText[] = "Zrušeno";

// "Stahuji: 1,2 MB", or with the announced size "Stahuji: 1,2 MB z 3,4 MB" (total < 0 or 0:
// none announced); megabytes of 1,048,576 bytes with one decimal and a decimal comma.
QString FetchProgressText(int64_t received, int64_t total);

} // namespace pelmora
