// Freed large blocks kept for the next block of the same length, as an allocator keeps its
// freed memory, so that loading a document again touches no fresh pages.
#pragma once

#include <cstddef>
#include <mutex>

namespace pelmora {

// Slots blocks of Largest bytes at most, so that what is kept stays far below what a large
// document held.
template <size_t Slots, size_t Largest> class TKeptBlocksOf {
public:
    static constexpr size_t kSlots = Slots;
    static constexpr size_t kLargest = Largest;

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

// Two blocks of 16 MiB at most: the pages of large documents.
using TKeptBlocks = TKeptBlocksOf<2, size_t(16) << 20>;
// Six blocks below 2 MiB: a tokenizer's buffer and the large texts and lists of a small
// document, which a reload asks for again.
using TKeptSmallBlocks = TKeptBlocksOf<6, size_t(2) << 20>;

// The one set of kept blocks of the process; never destroyed, so that a block freed by a static
// object at exit still finds it.
inline TKeptBlocks& KeptBlocks()
{
    static TKeptBlocks& kept = *new TKeptBlocks;
    return kept;
}

// The same for the blocks below 2 MiB.
inline TKeptSmallBlocks& KeptSmallBlocks()
{
    static TKeptSmallBlocks& kept = *new TKeptSmallBlocks;
    return kept;
}

} // namespace pelmora
