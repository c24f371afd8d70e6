#include "Memory.h"

#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ where that is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelmora {

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed blocks below the top of its heap; this releases their pages as well.
    malloc_trim(0);
#endif
}

void AdviseHugePages(void* block, size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the block can be backed by one.
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a hint only
#else
    (void)block;
    (void)size;
#endif
}

} // namespace pelmora
