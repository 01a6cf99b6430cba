#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace orvu {

void release_free_memory() {
#if defined(__GLIBC__)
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
