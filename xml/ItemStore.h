// The memory of one document: its items, names, texts and child lists are carved from pages with
// a bump pointer, so a load makes no heap block per element, and the whole document goes back to
// the allocator page by page without visiting its items.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_STORE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_STORE_POISON 1
#endif
#endif

namespace pelmora {

class TStringList;

class TItemStore {
public:
    TItemStore() = default;
    // Gives back every page, block and attribute list at once.
    ~TItemStore();
    TItemStore(const TItemStore&) = delete;
    TItemStore& operator=(const TItemStore&) = delete;

    // The room a block asked for with size bytes really has: a few size classes per doubling,
    // so a growing text or child list is copied a bounded number of times per byte.
    static size_t Capacity(size_t size)
    {
        if (size <= 128)
            return ((size > 0 ? size : 1) + 7) & ~size_t(7);
        // Eight classes per doubling: 2^k < size <= 2^(k+1) rounds up to a multiple of 2^(k-3).
        const int k = int(std::bit_width(size - 1)) - 1;
        const size_t step = size_t(1) << (k - 3);
        return (size + step - 1) & ~(step - 1);
    }

    // A block of Capacity(size) bytes (size > 0).
    void* Allocate(size_t size)
    {
#ifndef PELMORA_STORE_POISON
        // The usual name, text or item: straight from the page when no freed block waits.
        if (size - 1 < 128) {
            const size_t capacity = (size + 7) & ~size_t(7);
            if (FFree[capacity / 8 - 1] == nullptr && size_t(FEnd - FNext) >= capacity) {
                char* const block = FNext;
                FNext += capacity;
                return block;
            }
        }
#endif
        return AllocateAny(size);
    }
    // The block that Allocate(size) made, cut or moved to hold newSize <= size bytes; its first
    // newSize bytes are kept.
    void* Shrink(void* block, size_t size, size_t newSize)
    {
        const size_t capacity = Capacity(size);
        const size_t newCapacity = Capacity(newSize);
        if (newCapacity == capacity)
            return block;
#ifndef PELMORA_STORE_POISON
        // The newest block of the page, as a decoded text's usually is: its end simply moves back.
        char* const start = static_cast<char*>(block);
        if (capacity <= kSmallLimit && start + capacity == FNext) {
            FNext = start + newCapacity;
            return block;
        }
#endif
        return ShrinkAny(block, size, newSize);
    }
    // Gives back a block that Allocate(size) made; it serves a later request of its class.
    void Release(void* block, size_t size) noexcept;
    // Forgets every block and gives all memory back to the allocator, as the destructor does.
    void Reset() noexcept;
    // Reset for a tree about to be built in its place: the large pages mapped from the system
    // wait for it, so that loading a large document again touches no fresh pages.
    void ResetKeepingPages() noexcept;
    // After a Reset of a large document, and once what replaces it is built (or nothing is):
    // gives back the waiting pages the new tree did not take, and asks the allocator to return
    // its free pages to the system unless they were taken again.
    void ReturnFreedMemory() noexcept;

    // The bytes of the pages and large blocks the store holds from the heap, waiting ones too.
    size_t BytesHeld() const { return FPaged + FLargeBytes + FSpareBytes; }

    // An empty attribute list that the store destroys with itself unless released before.
    TStringList* NewAttributes();
    void ReleaseAttributes(TStringList* list) noexcept;

private:
    struct TPage;
    struct TLargeBlock;
    struct TAttributeNode;
    struct TFreeBlock {
        TFreeBlock* next;
    };

    static constexpr size_t kSmallLimit = 4096;  // larger blocks come from the heap one by one
    static constexpr size_t kClassCount = 56;
    static size_t ClassOf(size_t capacity);

    void* AllocateAny(size_t size);
    void* ShrinkAny(void* block, size_t size, size_t newSize);
    void* AllocateSmall(size_t capacity, size_t cls);
    void* AllocateLarge(size_t capacity);
    void NewPage(size_t atLeast);

    void FreeSpares() noexcept;

    TPage* FPages = nullptr;
    TPage* FSpares = nullptr;  // large pages of the last tree, waiting for the next one
    size_t FSpareBytes = 0;
    char* FNext = nullptr;  // the bump pointer in the newest page
    char* FEnd = nullptr;
    size_t FPaged = 0;      // bytes of all pages, which sets the next page's size
    TLargeBlock* FLarge = nullptr;
    size_t FLargeBytes = 0;
    size_t FReleased = 0;   // the bytes the last Resets gave back, until ReturnFreedMemory
    TAttributeNode* FAttributes = nullptr;
    TFreeBlock* FFree[kClassCount] = {};
};

} // namespace pelmora
