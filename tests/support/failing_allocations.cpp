// Loaded into a program before the C library (LD_PRELOAD), it makes one
// allocation of the program fail, as a machine out of memory would: the
// call of malloc, calloc, realloc, posix_memalign, aligned_alloc or
// memalign numbered by TABRIX_FAILING_ALLOCATION (from 0) returns none,
// and every other call goes to the C library. With
// TABRIX_ALLOCATIONS_COUNTED set to a file's name, the program writes how
// many calls it made there as it ends, so that a test knows the range to
// sweep.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include "support/preload_counting.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<long> gCalls{0};
// The call that fails: -1 for none, -2 until the environment is read.
std::atomic<long> gFailing{-2};

long failingCall() {
  long failing = gFailing.load(std::memory_order_relaxed);
  if (failing != -2) return failing;
  // getenv and strtol allocate nothing.
  const char* text = getenv("TABRIX_FAILING_ALLOCATION");
  failing = text != nullptr ? strtol(text, nullptr, 10) : -1;
  gFailing.store(failing, std::memory_order_relaxed);
  return failing;
}

bool fails() {
  const long call = gCalls.fetch_add(1, std::memory_order_relaxed);
  return call == failingCall();
}

__attribute__((destructor)) void writeCount() {
  tabrix::testing::writeCallCount("TABRIX_ALLOCATIONS_COUNTED", gCalls.load());
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* memory, size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(memory, size);
}

int posix_memalign(void** memory, size_t alignment, size_t size) {
  if (fails()) return ENOMEM;
  void* got = __libc_memalign(alignment, size);
  if (got == nullptr) return ENOMEM;
  *memory = got;
  return 0;
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_memalign(alignment, size);
}

}  // extern "C"
