// A reader that fails at once, with a failure known beforehand.
#pragma once

#include <utility>

#include "system/byte_reader.h"

namespace tabrix {

class FailingReader : public ByteReader {
 public:
  explicit FailingReader(ReadFailure failure) : failure_(std::move(failure)) {}
  std::int64_t read(char*, std::size_t) override { return -1; }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return 0; }

 private:
  ReadFailure failure_;
};

}  // namespace tabrix
