// What the status bar says while a fetch runs: how much has arrived. UTF-8, no toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

// "Stahuji: 1,2 MB", or with the announced size "Stahuji: 1,2 MB z 3,4 MB" (total < 0 or 0:
// none announced); megabytes of 1,048,576 bytes with one decimal, a half rounded up, a decimal
// comma and no digit grouping.
std::string FetchProgressText(int64_t received, int64_t total);

} // namespace pelmora
