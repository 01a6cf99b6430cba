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

#if defined(__GLIBC__)
namespace {

// The user set |variable| or |tunable| (in GLIBC_TUNABLES).
bool user_set(const char* variable, const char* tunable) {
    if (std::getenv(variable)) return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, tunable);
}

}  // namespace
#endif

void limit_allocator_arenas() {
#if defined(__GLIBC__)
    if (!user_set("MALLOC_ARENA_MAX", "glibc.malloc.arena_max")) mallopt(M_ARENA_MAX, kAllocatorArenas);
#if !defined(ORVU_ASAN)
    // Setting either also stops the library from raising them on its own.
    if (!user_set("MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"))
        mallopt(M_MMAP_THRESHOLD, kAllocatorMmapBytes);
    if (!user_set("MALLOC_TRIM_THRESHOLD_", "glibc.malloc.trim_threshold"))
        mallopt(M_TRIM_THRESHOLD, kAllocatorTrimBytes);
#endif
#endif
}

}  // namespace orvu
