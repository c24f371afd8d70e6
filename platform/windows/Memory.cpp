#include "platform/Memory.h"

#include "platform/KeptBlocks.h"

#include <cstdint>
#include <malloc.h>
#include <new>

#include <windows.h>

namespace pelmora {
namespace {

// Blocks are measured in the same 2 MiB steps as on Linux, so that the kept ones serve alike.
constexpr size_t kBlockStep = size_t(2) << 20;

// Smaller blocks in the steps of VirtualAlloc's boundaries.
constexpr size_t kSmallStep = size_t(64) << 10;

size_t WholeSteps(size_t size)
{
    const size_t step = size < kHugePagesFrom ? kSmallStep : kBlockStep;
    return (size + step - 1) & ~(step - 1);
}

// The set a block of this size is kept in.
template <class F> auto WithKept(size_t size, F use)
{
    return size < kHugePagesFrom ? use(KeptSmallBlocks()) : use(KeptBlocks());
}

void DropKeptBlocks() noexcept
{
    KeptBlocks().Drop([](void* block, size_t) { ::VirtualFree(block, 0, MEM_RELEASE); });
    KeptSmallBlocks().Drop([](void* block, size_t) { ::VirtualFree(block, 0, MEM_RELEASE); });
}

} // namespace

void* AllocateLargeBlock(size_t size)
{
    const size_t length = WholeSteps(size);
    if (length < size)
        throw std::bad_alloc();
    if (void* const block = WithKept(size, [length](auto& kept) { return kept.Take(length); }))
        return block;
    // Straight from the system, zeroed, on a 64 KiB boundary; large pages need a privilege
    // that users lack, so none are asked for.
    void* const block = ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void FreeLargeBlock(void* block, size_t size) noexcept
{
    const size_t length = WholeSteps(size);
    if (block != nullptr &&
        !WithKept(size, [block, length](auto& kept) { return kept.Keep(block, length); }))
        ::VirtualFree(block, 0, MEM_RELEASE);
}

void ReturnFreeMemory()
{
    DropKeptBlocks();
    // The C runtime's heap gives its free pages back to the system.
    _heapmin();
}

} // namespace pelmora
