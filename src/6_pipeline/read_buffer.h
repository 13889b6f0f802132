// Memory for the bytes a thread reads from a file, kept from one segment to
// the next. Unlike a string it leaves the bytes it grows by as they are:
// a read overwrites them at once, and clearing a megabyte before each read
// cost a twentieth of the time of reading it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tabrix {

class ReadBuffer {
 public:
  std::string_view view() const { return {bytes_.get(), size_}; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }
  // Makes the size count bytes larger and returns where they begin, for a
  // read to fill; the bytes before stay.
  char* grow(std::size_t count) {
    if (count > capacity_ - size_) {
      const std::size_t capacity = std::max(size_ + count, 2 * capacity_);
      std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(capacity);
      if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
      bytes_ = std::move(bytes);
      capacity_ = capacity;
    }
    char* const at = bytes_.get() + size_;
    size_ += count;
    return at;
  }
  // Cuts the size back, to the bytes a read filled.
  void shrink(std::size_t size) { size_ = std::min(size_, size); }
  // Gives the memory back.
  void release() {
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tabrix
