// The aux file's bytes on POSIX systems: mapped where possible.
#include "files/aux_file_bytes.h"

#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {

void FileBytes::unmap() noexcept {
  if (mapped_ && size_ > 0) munmap(const_cast<char*>(data_), size_);
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
}

FileBytes loadAuxFile(int descriptor, int& errorNumber) {
  errorNumber = 0;
  struct stat info {};
  if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    // MAP_POPULATE sets up the whole mapping at once: far cheaper than one
    // page fault per page when the file is already in the page cache.
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* address = mmap(nullptr, size, PROT_READ, flags, descriptor, 0);
    if (address != MAP_FAILED) {
      FileBytes bytes;
      bytes.data_ = static_cast<const char*>(address);
      bytes.size_ = size;
      bytes.mapped_ = true;
      return bytes;
    }
  }
  FileBytes bytes;
  std::vector<char>& buffer = bytes.buffer_;
  std::size_t used = 0;
  std::size_t capacity = 1 << 16;
  for (;;) {
    if (buffer.size() < used + capacity) buffer.resize(used + capacity);
    const ssize_t got = read(descriptor, buffer.data() + used, capacity);
    if (got < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      break;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    if (capacity < (std::size_t{1} << 24)) capacity *= 2;
  }
  buffer.resize(used);
  buffer.shrink_to_fit();
  bytes.data_ = buffer.data();
  bytes.size_ = used;
  return bytes;
}

}  // namespace tabrix
