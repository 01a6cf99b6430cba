#include "platform/memory.h"

#include <malloc.h>

namespace orvu {

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace orvu
