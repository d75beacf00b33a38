// Process-wide tuning of the memory allocator.
#pragma once

namespace qmr {

/// Keeps freed memory in the process instead of handing it back to the system at
/// once, and serves large buffers from the heap: loading a script or a library
/// allocates and frees megabytes in bursts, and fresh pages from the system cost
/// a fault each. Call once at start-up.
void tuneAllocator();

}  // namespace qmr
