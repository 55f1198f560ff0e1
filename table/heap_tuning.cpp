/*
 * Tunes glibc malloc to keep blocks up to 256 MiB in the heap, and trims every arena on demand.
 */
#include "table/heap_tuning.h"

#include <malloc.h>

namespace brevink {

void KeepHeapForLargeTables() {
    constexpr int kBytes = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kBytes);
    mallopt(M_TRIM_THRESHOLD, kBytes);
}

void GiveBackFreeMemory() {
    malloc_trim(0);
}

}  // namespace brevink
