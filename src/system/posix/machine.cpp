// The machine's cores and memory limits on POSIX systems.
#include "system/machine.h"

#include <thread>

#include <sys/resource.h>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tabrix {

unsigned usableCores() {
#if defined(__linux__)
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

bool addressSpaceLimited() {
  struct rlimit limit {};
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void shareMemoryPoolsAmongThreads() {
#if defined(__GLIBC__)
  // Each further pool reserves 64 MB of address space up front.
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Blocks up to 4 MB (a chunk, a segment, their rows) come from the pools,
  // which keep up to 4 MB free each; larger ones are mapped and given back
  // when freed. The pools are one a thread, and memory freed on one thread
  // goes back to the pool of the thread that took it: with larger pools
  // each kept its own tens of megabytes while a decoder's threads fed the
  // others (a file of zstd frames on 15 threads peaked at 240 MB, now 160).
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

}  // namespace tabrix
