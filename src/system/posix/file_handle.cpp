// Open files on POSIX systems.
#include "system/file_handle.h"

#include <cerrno>

#include <unistd.h>

namespace tabrix {

// Closes a descriptor at most once and writes a whole buffer despite short or interrupted writes.
int FileHandle::close() {
  if (descriptor_ < 0) return 0;
  // The member becomes -1 before the system call, so the destructor never closes the same number
  // again.
  const int result = ::close(std::exchange(descriptor_, -1));
  return result == 0 ? 0 : errno;
}

bool writeAll(int descriptor, std::string_view bytes, int& errorNumber) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace tabrix
