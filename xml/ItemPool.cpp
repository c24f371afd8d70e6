/*
 * Hands out item-sized blocks from one free list that all threads share under a spin lock.
 * Allocate pops the head, first cutting a new chunk of 512 blocks if the list is empty; Release
 * pushes onto the head, so the block freed last is reused first. Other sizes bypass both list and
 * lock.
 */
#include "ItemPool.h"

#include "xml/LumXMLParser.h"

#include <atomic>
#include <new>
#include <vector>

namespace pelmora {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_POOL_BYPASS 1
#endif
#endif

// Under AddressSanitizer every item gets its own block, so a use after free is still caught.
#ifdef PELMORA_POOL_BYPASS
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
constexpr size_t kBlockSize = sizeof(TXMLItem);
constexpr size_t kBlocksPerChunk = 512;

// The link lies in the free block's own first bytes, so waiting blocks cost no extra memory.
struct FreeBlock {
    FreeBlock* next;
};
static_assert(kBlockSize >= sizeof(FreeBlock));

// Released blocks wait here for the next item; chunks live as long as the process, reachable
// from this state, so they are never reported as leaks.
struct PoolState {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    FreeBlock* free = nullptr;
    std::vector<void*> chunks;
};

PoolState& State()
{
    // Never deleted, so items released by static destructors at exit still find it.
    static PoolState* const state = new PoolState;
    return *state;
}

class SpinGuard {
public:
    explicit SpinGuard(std::atomic_flag& flag) : FFlag(flag)
    {
        while (FFlag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SpinGuard() { FFlag.clear(std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic_flag& FFlag;
};

} // namespace

void* TItemPool::Allocate(size_t size)
{
    if (!kPooled || size != kBlockSize)
        return ::operator new(size);
    PoolState& state = State();
    const SpinGuard guard(state.busy);
    if (state.free == nullptr) {
        // Reserving first means push_back cannot throw and lose the new chunk.
        state.chunks.reserve(state.chunks.size() + 1);
        char* chunk = static_cast<char*>(::operator new(kBlockSize * kBlocksPerChunk));
        state.chunks.push_back(chunk);
        // Counting down leaves block 0 at the head, so a fresh chunk is handed out in rising
        // address order.
        for (size_t i = kBlocksPerChunk; i-- > 0;) {
            auto* block = reinterpret_cast<FreeBlock*>(chunk + i * kBlockSize);
            block->next = state.free;
            state.free = block;
        }
    }
    FreeBlock* block = state.free;
    state.free = block->next;
    return block;
}

void TItemPool::Release(void* block, size_t size) noexcept
{
    if (block == nullptr)
        return;
    // Mirrors the test in Allocate: size must be the one asked for there, or the block goes back
    // to the wrong allocator.
    if (!kPooled || size != kBlockSize) {
        ::operator delete(block);
        return;
    }
    PoolState& state = State();
    const SpinGuard guard(state.busy);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = state.free;
    state.free = freed;
}

} // namespace pelmora
