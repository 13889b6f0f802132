// Bytes in memory read as a file, in pieces of varying sizes, as a pipe
// gives them.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "system/byte_reader.h"

namespace tabrix::testing {

class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string bytes) : bytes_(std::move(bytes)) {}
  // The bytes in two reads at most, the first of cut bytes, as a pipe may
  // cut them anywhere.
  MemoryReader(std::string bytes, std::size_t cut) : bytes_(std::move(bytes)), cut_(cut) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    const std::size_t piece = cut_ == 0       ? 1 + (taken_ * 7919 + 13) % 70000
                              : taken_ < cut_ ? cut_ - taken_
                                              : bytes_.size() - taken_;
    const std::size_t count = std::min({size, piece, bytes_.size() - taken_});
    std::memcpy(buffer, bytes_.data() + taken_, count);
    taken_ += count;
    return static_cast<std::int64_t>(count);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return taken_; }

 private:
  std::string bytes_;
  std::size_t cut_ = 0;
  std::size_t taken_ = 0;
  ReadFailure failure_;
};

// Everything a reader gives, and how it ended.
struct ReadOut {
  std::string bytes;
  ReadFailure failure;
};

inline ReadOut readAll(ByteReader& reader) {
  ReadOut out;
  char buffer[1 << 15];
  for (;;) {
    const std::int64_t got = reader.read(buffer, sizeof buffer);
    if (got < 0) {
      out.failure = reader.failure();
      break;
    }
    if (got == 0) break;
    out.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

}  // namespace tabrix::testing
