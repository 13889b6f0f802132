// Memory taken from the system page by page and given back when freed,
// for buffers of tens of megabytes that threads of a library take and free
// (a decoder's blocks): the pools that keep freed memory for reuse would
// keep such buffers of every thread.
#pragma once

#include <cstddef>

namespace tabrix {

// A block of at least bytes, aligned for any object; nullptr when the
// system has no room for it. Given back by freeMapped, and by nothing else.
void* allocateMapped(std::size_t bytes);
void freeMapped(void* block);

}  // namespace tabrix
