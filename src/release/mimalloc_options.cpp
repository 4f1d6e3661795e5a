// Built into the release file only, beside mimalloc's object file. mimalloc keeps freed memory
// for a while before it returns it to the kernel; an hourly run frees each large reply while
// the next one arrives, and the kept memory raised its peak by up to half at 1,000 domains.
// Returned at once, the peak is near that of the C library's allocator.
#include <mimalloc.h>

namespace {

// Before mimalloc starts, so that its own start-up reads them already set.
[[gnu::constructor(101)]] void ReturnFreedMemoryAtOnce() {
  mi_option_set(mi_option_decommit_delay, 0);
  mi_option_set(mi_option_segment_decommit_delay, 0);
}

}  // namespace
