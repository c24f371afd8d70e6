// Giving freed memory back to the system, and large blocks straight from it.
#pragma once

#include <cstddef>

namespace pelmora {

// Asks the allocator to hand the free memory it keeps back to the system, so that a process
// that held a large document returns to about its size before (where the allocator can); the
// large blocks kept for reuse go back too.
void ReturnFreeMemory();

// From this many bytes on, a block is worth huge pages: below it their rounding costs more
// than the page faults they save.
inline constexpr size_t kHugePagesFrom = size_t(2) << 20;

// From this many bytes on, a block that a reload asks for again comes from AllocateLargeBlock,
// so that it is kept for that reload whatever the allocator's settings.
inline constexpr size_t kSystemBlocksFrom = size_t(128) << 10;

// A block mapped from the system. From kHugePagesFrom bytes on it starts on a huge-page
// boundary and is backed by huge pages where the system can, so that touching it first costs a
// few page faults instead of one per small page (on Windows from VirtualAlloc, on its 64 KiB
// boundary); a smaller one is whole small pages (64 KiB steps on Windows). A freed block of up to
// 16 MiB is kept, two at most, and a smaller one six at most, for the next block of its length,
// as the allocator keeps freed memory, until ReturnFreeMemory gives it back; larger ones go
// back at once, and the heap never holds any. Raises std::bad_alloc when no memory is left.
void* AllocateLargeBlock(size_t size);
// Frees a block of AllocateLargeBlock, given the size it was asked for.
void FreeLargeBlock(void* block, size_t size) noexcept;

} // namespace pelmora
