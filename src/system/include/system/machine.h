// What the machine lets a run use: its cores and its memory.
#pragma once

namespace tabrix {

// The cores this process may run on (its CPU affinity), at least 1.
unsigned usableCores();

// Whether the process runs under a limit of its address space (ulimit -v),
// and, if so, memory handed out from one pool for all threads, so that
// threads do not each reserve address space of their own for memory they
// never use.
bool addressSpaceLimited();
void shareMemoryPoolsAmongThreads();

// Memory freed is kept for the next request rather than given back to the
// system at once, so that the buffers a run takes and frees again and again
// (a megabyte each) do not cost fresh pages every time.
void keepFreedMemoryForReuse();

}  // namespace tabrix
