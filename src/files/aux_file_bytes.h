// The bytes of the aux file, held for the whole run: a read-only memory
// mapping where the system allows it, else a buffer filled by reading.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tabrix {

class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::string_view view() const { return {data_, size_}; }

 private:
  friend FileBytes loadAuxFile(int descriptor, int& errorNumber);
  // Releases a mapping; the buffer goes with the object.
  void unmap() noexcept;

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  // A vector keeps its bytes where they are when it moves, so views into
  // them stay valid however the bytes are passed around.
  std::vector<char> buffer_;
};

// Loads the aux file behind an open descriptor once: a read-only mapping of
// the whole file, or, where it cannot be mapped (a pipe, a terminal, an
// empty file, Windows), its bytes read into memory. On a read failure,
// errorNumber receives the system's error and the bytes read so far are
// kept.
FileBytes loadAuxFile(int descriptor, int& errorNumber);

}  // namespace tabrix
