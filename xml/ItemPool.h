// Blocks of one size for the tree's items, carved from large chunks: loading makes one item per
// element, and the general allocator costs several times more per block.
#pragma once

#include <cstddef>

namespace pelmora {

class TItemPool {
public:
    // A block of size bytes; sizes other than the pool's go to the general allocator.
    static void* Allocate(size_t size);
    static void Release(void* block, size_t size) noexcept;
};

} // namespace pelmora
