// Loaded into a program before the C library (LD_PRELOAD), it makes one
// write by offset fail, as a disk that fails would: the call of pwrite
// numbered by TABRIX_FAILING_WRITE (from 0) fails with EIO, and every other
// call goes to the C library. With TABRIX_WRITES_COUNTED set to a file's
// name, the program writes how many calls it made there as it ends, so
// that a test knows the range to sweep.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

#include "support/preload_counting.h"

namespace {

std::atomic<long> gCalls{0};

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);

Pwrite next(const char* name) { return reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, name)); }

bool fails() {
  const char* text = getenv("TABRIX_FAILING_WRITE");
  const long call = gCalls.fetch_add(1);
  return text != nullptr && call == strtol(text, nullptr, 10);
}

__attribute__((destructor)) void writeCount() {
  tabrix::testing::writeCallCount("TABRIX_WRITES_COUNTED", gCalls.load());
}

// The call, or the failure that stands for it.
ssize_t writeOrFail(Pwrite real, int descriptor, const void* bytes, size_t size, off_t offset) {
  if (fails()) {
    errno = EIO;
    return -1;
  }
  return real(descriptor, bytes, size, offset);
}

}  // namespace

extern "C" {

ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset) {
  static const Pwrite real = next("pwrite");
  return writeOrFail(real, descriptor, bytes, size, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t size, off_t offset) {
  static const Pwrite real = next("pwrite64");
  return writeOrFail(real, descriptor, bytes, size, offset);
}

}  // extern "C"
