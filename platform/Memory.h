// Giving freed memory back to the system, and asking it for huge pages.
#pragma once

#include <cstddef>

namespace pelmora {

// Asks the allocator to hand the free memory it keeps back to the system, so that a process
// that held a large document returns to about its size before (where the allocator can).
void ReturnFreeMemory();

// From this many bytes on, memory touched through is worth huge pages: below it their
// rounding costs more than the page faults they save.
inline constexpr size_t kHugePagesFrom = size_t(2) << 20;

// Asks the system to back the whole huge pages inside the block with huge pages where it can,
// so that touching the block first costs a few page faults instead of one per small page.
void AdviseHugePages(void* block, size_t size);

} // namespace pelmora
