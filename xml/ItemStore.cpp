#include "ItemStore.h"

#include "platform/Memory.h"
#include "platform/StringList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#ifdef PELMORA_STORE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace pelmora {
namespace {

#ifdef PELMORA_STORE_POISON
// Under AddressSanitizer freed blocks stay poisoned and are not handed out again, so a use after
// free in the real code path is reported instead of reading a block's next owner.
constexpr bool kReuseBlocks = false;
void Poison(const void* block, size_t size) { ASAN_POISON_MEMORY_REGION(block, size); }
void Unpoison(const void* block, size_t size) { ASAN_UNPOISON_MEMORY_REGION(block, size); }
#else
constexpr bool kReuseBlocks = true;
void Poison(const void*, size_t) {}
void Unpoison(const void*, size_t) {}
#endif

constexpr size_t kFirstPage = 8192;
// A document this large going back, and not replaced by one about as large, also asks the
// allocator to return the pages to the system.
constexpr size_t kReturnToSystem = size_t(32) << 20;
constexpr size_t kLargestPage = size_t(1) << 20;
// Past kHugePagesFrom bytes of pages, the pages grow to this and come straight from the
// system, in huge pages where it can, so that their first touch costs far fewer page faults.
constexpr size_t kLargePage = size_t(16) << 20;

} // namespace

struct TItemStore::TPage {
    TPage* next;
    size_t size;  // with this header
};

// Sixteen bytes aligned, as the allocator's blocks are; its bytes tell how it is freed.
struct alignas(16) TItemStore::TLargeBlock {
    TLargeBlock* previous;
    TLargeBlock* next;
    size_t bytes;  // with this header
};

namespace {

// A block or page a reload asks for again comes from the system and is kept for it.
void* NewLargeBlock(size_t bytes)
{
    return bytes >= kSystemBlocksFrom ? AllocateLargeBlock(bytes) : ::operator new(bytes);
}

void DeleteLargeBlock(void* block, size_t bytes) noexcept
{
    if (bytes >= kSystemBlocksFrom)
        FreeLargeBlock(block, bytes);
    else
        ::operator delete(block);
}

} // namespace

struct TItemStore::TAttributeNode {
    TStringList list;  // first, so the list's address is the node's
    TAttributeNode* previous;
    TAttributeNode* next;
};

TItemStore::~TItemStore()
{
    Reset();
    ReturnFreedMemory();
}

size_t TItemStore::ClassOf(size_t capacity)
{
    if (capacity <= 128)
        return capacity / 8 - 1;
    const int k = int(std::bit_width(capacity - 1)) - 1;
    return 16 + size_t(k - 7) * 8 + (capacity >> (k - 3)) - 9;
}

void* TItemStore::AllocateAny(size_t size)
{
    const size_t capacity = Capacity(size);
    if (capacity > kSmallLimit)
        return AllocateLarge(capacity);
    return AllocateSmall(capacity, ClassOf(capacity));
}

void* TItemStore::AllocateSmall(size_t capacity, size_t cls)
{
    if (TFreeBlock* block = FFree[cls]) {
        Unpoison(block, capacity);
        FFree[cls] = block->next;
        return block;
    }
    if (size_t(FEnd - FNext) < capacity)
        NewPage(capacity);
    char* block = FNext;
    FNext += capacity;
    Unpoison(block, capacity);
    return block;
}

void TItemStore::NewPage(size_t atLeast)
{
    // Pages grow with the document, so a small one costs little and a large one few pages.
    const size_t grown =
        FPaged >= kHugePagesFrom ? kLargePage : std::clamp(FPaged, kFirstPage, kLargestPage);
    size_t size = std::max(grown, atLeast + sizeof(TPage));
    TPage* page = nullptr;
    if (size == kLargePage && FSpares != nullptr) {
        // A page of the tree this one replaces; every waiting page is at least this large.
        page = FSpares;
        FSpares = page->next;
        FSpareBytes -= page->size;
        size = page->size;
    } else {
        page = static_cast<TPage*>(NewLargeBlock(size));
    }
    page->next = FPages;
    page->size = size;
    FPages = page;
    FPaged += size;
    FNext = reinterpret_cast<char*>(page + 1);
    FEnd = reinterpret_cast<char*>(page) + size;
    Poison(FNext, size_t(FEnd - FNext));
}

void* TItemStore::AllocateLarge(size_t capacity)
{
    const size_t bytes = sizeof(TLargeBlock) + capacity;
    auto* block = static_cast<TLargeBlock*>(NewLargeBlock(bytes));
    block->bytes = bytes;
    block->previous = nullptr;
    block->next = FLarge;
    if (FLarge)
        FLarge->previous = block;
    FLarge = block;
    FLargeBytes += capacity;
    return block + 1;
}

void* TItemStore::ShrinkAny(void* block, size_t size, size_t newSize)
{
    const size_t capacity = Capacity(size);
    const size_t newCapacity = Capacity(newSize);
    char* const start = static_cast<char*>(block);
    if (capacity <= kSmallLimit && start + capacity == FNext) {
        // The newest block of the page: its end simply moves back.
        FNext = start + newCapacity;
        Poison(FNext, capacity - newCapacity);
        return block;
    }
    void* moved = Allocate(newSize);
    std::memcpy(moved, block, newSize);
    Release(block, size);
    return moved;
}

void TItemStore::Release(void* block, size_t size) noexcept
{
    if (block == nullptr)
        return;
    const size_t capacity = Capacity(size);
    if (capacity > kSmallLimit) {
        auto* large = static_cast<TLargeBlock*>(block) - 1;
        (large->previous ? large->previous->next : FLarge) = large->next;
        if (large->next)
            large->next->previous = large->previous;
        DeleteLargeBlock(large, large->bytes);
        FLargeBytes -= capacity;
        return;
    }
    if (kReuseBlocks) {
        auto* freed = static_cast<TFreeBlock*>(block);
        const size_t cls = ClassOf(capacity);
        freed->next = FFree[cls];
        FFree[cls] = freed;
    }
    Poison(block, capacity);
}

void TItemStore::Reset() noexcept
{
    ResetKeepingPages();
    FreeSpares();
}

void TItemStore::ResetKeepingPages() noexcept
{
    FReleased = std::max(FReleased, BytesHeld());
    while (FAttributes) {
        TAttributeNode* node = FAttributes;
        FAttributes = node->next;
        node->list.~TStringList();
    }
    while (FLarge) {
        TLargeBlock* block = FLarge;
        FLarge = block->next;
        DeleteLargeBlock(block, block->bytes);
    }
    while (FPages) {
        TPage* page = FPages;
        FPages = page->next;
        Unpoison(page, page->size);
        if (page->size >= kLargePage) {
            // Poisoned while it waits, so that the old tree's blocks are not used by mistake.
            page->next = FSpares;
            FSpares = page;
            FSpareBytes += page->size;
            Poison(page + 1, page->size - sizeof(TPage));
        } else {
            DeleteLargeBlock(page, page->size);
        }
    }
    FNext = FEnd = nullptr;
    FPaged = FLargeBytes = 0;
    std::fill(std::begin(FFree), std::end(FFree), nullptr);
}

void TItemStore::FreeSpares() noexcept
{
    while (FSpares) {
        TPage* page = FSpares;
        FSpares = page->next;
        Unpoison(page, page->size);
        FreeLargeBlock(page, page->size);
    }
    FSpareBytes = 0;
}

void TItemStore::ReturnFreedMemory() noexcept
{
    FreeSpares();
    // A load that built a tree about as large reuses the pages instead.
    if (FReleased >= kReturnToSystem && BytesHeld() < FReleased / 2)
        ReturnFreeMemory();
    FReleased = 0;
}

TStringList* TItemStore::NewAttributes()
{
    void* block = Allocate(sizeof(TAttributeNode));
    auto* node = new (block) TAttributeNode{TStringList(), nullptr, FAttributes};
    if (FAttributes)
        FAttributes->previous = node;
    FAttributes = node;
    return &node->list;
}

void TItemStore::ReleaseAttributes(TStringList* list) noexcept
{
    if (list == nullptr)
        return;
    auto* node = reinterpret_cast<TAttributeNode*>(list);
    (node->previous ? node->previous->next : FAttributes) = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->~TAttributeNode();
    Release(node, sizeof(TAttributeNode));
}

} // namespace pelmora
