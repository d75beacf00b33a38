// Allocator settings for a long-running desktop program.
#include "platform/Memory.h"

#include <malloc.h>

namespace qmr {

void tuneAllocator() {
    // 32 MiB is glibc's largest mmap threshold; buffers below it reuse heap pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

}  // namespace qmr
