// What the status bar says while a fetch runs: how much has arrived.
#pragma once

#include <QString>

#include <cstdint>

namespace pelmora {

// "Stahuji: 1,2 MB", or with the announced size "Stahuji: 1,2 MB z 3,4 MB" (total < 0 or 0:
// none announced); megabytes of 1,048,576 bytes with one decimal and a decimal comma.
QString FetchProgressText(int64_t received, int64_t total);

} // namespace pelmora
