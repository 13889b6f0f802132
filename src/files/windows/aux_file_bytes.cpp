// The aux file's bytes on Windows: read into memory.
#include "files/aux_file_bytes.h"

#include <windows.h>

#include <io.h>

namespace tabrix {

void FileBytes::unmap() noexcept {
  data_ = nullptr;
  size_ = 0;
}

FileBytes loadAuxFile(int descriptor, int& errorNumber) {
  errorNumber = 0;
  FileBytes bytes;
  std::vector<char>& buffer = bytes.buffer_;
  std::size_t used = 0;
  std::size_t capacity = 1 << 16;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  for (;;) {
    // Keeps capacity free bytes beyond used before each read. After a first read of 1000 bytes,
    // used is 1000 and capacity 131072, so the buffer grows to 132072.
    if (buffer.size() < used + capacity) buffer.resize(used + capacity);
    DWORD got = 0;
    if (!ReadFile(handle, buffer.data() + used, static_cast<DWORD>(capacity), &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_BROKEN_PIPE) errorNumber = static_cast<int>(error);  // a pipe's writer is done
      break;
    }
    if (got == 0) break;
    used += got;
    // Doubling stops at 16 MiB, so the cast of capacity to DWORD loses nothing.
    if (capacity < (std::size_t{1} << 24)) capacity *= 2;
  }
  buffer.resize(used);
  buffer.shrink_to_fit();
  // Taken only after shrink_to_fit, which may move the bytes.
  bytes.data_ = buffer.data();
  bytes.size_ = used;
  return bytes;
}

}  // namespace tabrix
