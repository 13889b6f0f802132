// Bytes held in memory mapped from the system and given back to it when
// freed: the output of a unit decoded on a thread of its own (megabytes,
// made and freed unit after unit), which the memory pools of the threads
// would otherwise keep.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "system/mapped_memory.h"

namespace tabrix {

class MappedBytes {
 public:
  MappedBytes() = default;
  ~MappedBytes() { freeMapped(data_); }
  MappedBytes(MappedBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  MappedBytes& operator=(MappedBytes&& other) noexcept {
    if (this != &other) {
      freeMapped(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

  // Room for bytes in all, the bytes held kept; std::bad_alloc when the
  // system has none.
  void reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    char* grown = static_cast<char*>(allocateMapped(bytes));
    if (grown == nullptr) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(grown, data_, size_);
    freeMapped(data_);
    data_ = grown;
    capacity_ = bytes;
  }
  void resize(std::size_t bytes) {
    reserve(bytes);
    size_ = bytes;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tabrix
