#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

// AddressSanitizer brings an allocator of its own, which has no trim: the C
// library's malloc_trim would walk arenas that it never filled.
#if defined(__SANITIZE_ADDRESS__)
#define ORVU_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVU_ASAN 1
#endif
#endif

namespace orvu {

void release_free_memory() {
#if defined(__GLIBC__) && !defined(ORVU_ASAN)
    malloc_trim(0);
#endif
}

void limit_allocator_arenas() {
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_ARENA_MAX")) return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.arena_max")) return;
    mallopt(M_ARENA_MAX, kAllocatorArenas);
#endif
}

}  // namespace orvu
