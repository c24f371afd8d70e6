#include "platform/Memory.h"

#include "platform/KeptBlocks.h"

#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ where that is the C library
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelmora {

#if defined(__linux__)

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr size_t kSmallPage = 4096;

size_t WholeHugePages(size_t size) { return (size + kHugePage - 1) & ~(kHugePage - 1); }

size_t WholeSmallPages(size_t size) { return (size + kSmallPage - 1) & ~(kSmallPage - 1); }

void DropKeptBlocks() noexcept
{
    KeptBlocks().Drop([](void* block, size_t length) { ::munmap(block, length); });
    KeptSmallBlocks().Drop([](void* block, size_t length) { ::munmap(block, length); });
}

} // namespace

void* AllocateLargeBlock(size_t size)
{
    if (size < kHugePagesFrom) {
        const size_t length = WholeSmallPages(size);
        if (void* const block = KeptSmallBlocks().Take(length))
            return block;
        void* const mapped =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        return mapped;
    }
    const size_t length = WholeHugePages(size);
    if (length < size || length + kHugePage < length)
        throw std::bad_alloc();
    if (void* const block = KeptBlocks().Take(length))
        return block;
    // One huge page more than needed, so that a boundary lies inside; the ends are given back.
    void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    if (start > first)
        ::munmap(mapped, start - first);
    if (const uintptr_t tail = first + kHugePage - start; tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
#if defined(MADV_HUGEPAGE)
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);  // a hint only
#endif
    return reinterpret_cast<void*>(start);
}

void FreeLargeBlock(void* block, size_t size) noexcept
{
    if (block == nullptr)
        return;
    if (size < kHugePagesFrom) {
        if (!KeptSmallBlocks().Keep(block, WholeSmallPages(size)))
            ::munmap(block, WholeSmallPages(size));
    } else if (!KeptBlocks().Keep(block, WholeHugePages(size))) {
        ::munmap(block, WholeHugePages(size));
    }
}

#else

namespace {

void DropKeptBlocks() noexcept {}

} // namespace

void* AllocateLargeBlock(size_t size) { return ::operator new(size, std::align_val_t{64}); }

void FreeLargeBlock(void* block, size_t) noexcept
{
    ::operator delete(block, std::align_val_t{64});
}

#endif

void ReturnFreeMemory()
{
    DropKeptBlocks();
#if defined(__GLIBC__)
    // glibc keeps freed blocks below the top of its heap; this releases their pages as well.
    malloc_trim(0);
#endif
}

} // namespace pelmora
