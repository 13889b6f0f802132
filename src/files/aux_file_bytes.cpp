/*
 * Moving hands the mapping or buffer to a single owner, so a mapping is released once.
 */
#include "files/aux_file_bytes.h"

#include <utility>

namespace tabrix {

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  // Must come before the exchanges, which overwrite the old mapping's address and size.
  unmap();
  mapped_ = std::exchange(other.mapped_, false);
  size_ = std::exchange(other.size_, 0);
  data_ = std::exchange(other.data_, nullptr);
  buffer_ = std::move(other.buffer_);
  return *this;
}

FileBytes::~FileBytes() { unmap(); }

}  // namespace tabrix
