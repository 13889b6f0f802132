// An open file, closed when its handle goes, and writing bytes to it.
#pragma once

#include <string_view>
#include <utility>

namespace tabrix {

// An open file descriptor (on Windows a C runtime descriptor over a system
// handle), closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  FileHandle(FileHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  bool isOpen() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  // Closes now; returns the system's error of the close, 0 when it went well.
  int close();

 private:
  int descriptor_ = -1;
};

// Writes all bytes; false with the system's error on failure.
bool writeAll(int descriptor, std::string_view bytes, int& errorNumber);

}  // namespace tabrix
