// What the libraries loaded before the C library (LD_PRELOAD) share: the
// count of the calls they watched, written as the program ends to the file
// an environment variable names, so that a test knows the range to sweep.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace tabrix::testing {

// Allocates nothing, as the count of allocations is written this way too.
inline void writeCallCount(const char* variable, long count) {
  const char* name = getenv(variable);
  if (name == nullptr) return;
  char text[32];
  const int length = snprintf(text, sizeof text, "%ld\n", count);
  const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return;
  if (write(file, text, static_cast<size_t>(length)) < 0) {
    // Nothing more can be done: the count is missing, and the test says so.
  }
  close(file);
}

}  // namespace tabrix::testing
