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

size_t WholeSteps(size_t size) { return (size + kBlockStep - 1) & ~(kBlockStep - 1); }

void DropKeptBlocks() noexcept
{
    KeptBlocks().Drop([](void* block, size_t) { ::VirtualFree(block, 0, MEM_RELEASE); });
}

} // namespace

void* AllocateLargeBlock(size_t size)
{
    const size_t length = WholeSteps(size);
    if (length < size)
        throw std::bad_alloc();
    if (void* const block = KeptBlocks().Take(length))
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
    if (block != nullptr && !KeptBlocks().Keep(block, WholeSteps(size)))
        ::VirtualFree(block, 0, MEM_RELEASE);
}

void ReturnFreeMemory()
{
    DropKeptBlocks();
    // The C runtime's heap gives its free pages back to the system.
    _heapmin();
}

} // namespace pelmora
