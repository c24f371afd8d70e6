// What the status bar says while a fetch runs: how much has arrived. UTF-8, no toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

// "Stahuji: 12 kB", or with the announced size "Stahuji: 12 kB z 30 kB" (total < 0 or 0: none
// announced). Each size on its own: below a megabyte in whole kilobytes of 1,024 bytes, a part
// rounded up (so that a byte that came shows); from 1,024 kB on in megabytes of 1,048,576 bytes
// with one decimal, a half rounded up ("1,2 MB"); a decimal comma and no digit grouping.
std::string FetchProgressText(int64_t received, int64_t total);
// One size as FetchProgressText writes it: "12 kB", "1,2 MB".
std::string SizeText(int64_t bytes);

} // namespace pelmora
