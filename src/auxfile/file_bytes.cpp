/*
 * Holds the bytes of an aux file either as a private read-only memory mapping or in an owned
 * buffer, with one pointer and size serving both. Loading tries the mapping first and falls back
 * to reading the descriptor to its end, which also covers pipes and empty files. The mapped flag
 * decides how release gives the bytes back, so moves must carry it along with the pointer.
 */
#include "file_bytes.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tabrix {

FileBytes::FileBytes(std::string buffer) : buffer_(buffer.begin(), buffer.end()) {
  data_ = buffer_.data();
  size_ = buffer_.size();
}

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  // What this object holds goes first, since release reads the very fields overwritten below.
  release();
  mapped_ = std::exchange(other.mapped_, false);
  size_ = std::exchange(other.size_, 0);
  const char* otherData = std::exchange(other.data_, nullptr);
  if (mapped_) {
    data_ = otherData;
  } else {
    // Moving a vector hands over its storage without relocating it, so the pointer taken from
    // other stays valid.
    buffer_ = std::move(other.buffer_);
    data_ = otherData;
  }
  return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() noexcept {
#ifndef _WIN32
  if (mapped_ && size_ > 0) munmap(const_cast<char*>(data_), size_);
#endif
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
  buffer_ = {};
}

FileBytes loadAuxFile(int descriptor, int& errorNumber) {
  errorNumber = 0;
#ifndef _WIN32
  struct stat info {};
  // A mapping needs a known, nonzero length, which pipes and empty files cannot give.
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
#endif
  FileBytes bytes;
  std::vector<char>& buffer = bytes.buffer_;
  std::size_t used = 0;
  std::size_t capacity = 1 << 16;
  for (;;) {
    if (buffer.size() < used + capacity) buffer.resize(used + capacity);
#ifdef _WIN32
    // Windows: the system's error code, as for every other file operation.
    DWORD read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), buffer.data() + used,
                  static_cast<DWORD>(capacity), &read, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;  // the writer of a pipe is done
      errorNumber = static_cast<int>(error);
      break;
    }
    const auto got = static_cast<long long>(read);
#else
    const ssize_t got = read(descriptor, buffer.data() + used, capacity);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure are still returned, so the caller must check errorNumber.
      errorNumber = errno;
      break;
    }
#endif
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    // Reads grow from 64 KiB, doubling after each successful one up to 16 MiB.
    if (capacity < (std::size_t{1} << 24)) capacity *= 2;
  }
  buffer.resize(used);
  buffer.shrink_to_fit();
  // Set only now, because resizing and shrinking can move the storage.
  bytes.data_ = buffer.data();
  bytes.size_ = used;
  return bytes;
}

}  // namespace tabrix
