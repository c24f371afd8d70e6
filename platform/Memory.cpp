#include "Memory.h"

#include <cstdlib>  // defines __GLIBC__ where that is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelmora {

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed blocks below the top of its heap; this releases their pages as well.
    malloc_trim(0);
#endif
}

} // namespace pelmora
