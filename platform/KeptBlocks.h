// Freed large blocks kept for the next block of the same length, as an allocator keeps its
// freed memory, so that loading a document again touches no fresh pages.
#pragma once

#include <cstddef>
#include <mutex>

namespace pelmora {

// Two blocks of 16 MiB at most, so that what is kept stays far below what a large document held.
class TKeptBlocks {
public:
    static constexpr size_t kSlots = 2;
    static constexpr size_t kLargest = size_t(16) << 20;

    // Takes out a kept block of exactly this length; nullptr when none is kept.
    void* Take(size_t length) noexcept
    {
        const std::lock_guard<std::mutex> guard(FLock);
        for (size_t i = 0; i < kSlots; ++i) {
            if (FBlocks[i] != nullptr && FLengths[i] == length) {
                void* const block = FBlocks[i];
                FBlocks[i] = nullptr;
                return block;
            }
        }
        return nullptr;
    }

    // Keeps the block; false when it is too large or every slot is taken.
    bool Keep(void* block, size_t length) noexcept
    {
        if (length > kLargest)
            return false;
        const std::lock_guard<std::mutex> guard(FLock);
        for (size_t i = 0; i < kSlots; ++i) {
            if (FBlocks[i] == nullptr) {
                FBlocks[i] = block;
                FLengths[i] = length;
                return true;
            }
        }
        return false;
    }

    // Hands every kept block to release(block, length) and forgets it.
    template <class F> void Drop(F release) noexcept
    {
        const std::lock_guard<std::mutex> guard(FLock);
        for (size_t i = 0; i < kSlots; ++i) {
            if (FBlocks[i] != nullptr)
                release(FBlocks[i], FLengths[i]);
            FBlocks[i] = nullptr;
        }
    }

private:
    std::mutex FLock;
    void* FBlocks[kSlots] = {};
    size_t FLengths[kSlots] = {};
};

// The one set of kept blocks of the process; never destroyed, so that a block freed by a static
// object at exit still finds it.
inline TKeptBlocks& KeptBlocks()
{
    static TKeptBlocks& kept = *new TKeptBlocks;
    return kept;
}

} // namespace pelmora
