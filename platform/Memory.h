// Giving freed memory back to the system.
#pragma once

namespace pelmora {

// Asks the allocator to hand the free memory it keeps back to the system, so that a process
// that held a large document returns to about its size before (where the allocator can).
void ReturnFreeMemory();

} // namespace pelmora
