// What every system's readers share: bytes already taken given again, and
// the first bytes of a reader.
#include "system/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace tabrix {
namespace {

// Gives some bytes already taken from a reader, then the reader's own.
class PrefixedReader : public ByteReader {
 public:
  PrefixedReader(std::string prefix, std::unique_ptr<ByteReader> rest)
      : prefix_(std::move(prefix)), rest_(std::move(rest)) {}

  std::int64_t read(char* buffer, std::size_t size) override {
    if (given_ < prefix_.size()) {
      const std::size_t count = std::min(size, prefix_.size() - given_);
      std::memcpy(buffer, prefix_.data() + given_, count);
      given_ += count;
      return static_cast<std::int64_t>(count);
    }
    return rest_->read(buffer, size);
  }
  const ReadFailure& failure() const override { return rest_->failure(); }
  std::uint64_t fileBytesRead() const override { return rest_->fileBytesRead(); }
  bool mayWait() const override { return rest_->mayWait(); }

 private:
  std::string prefix_;
  std::size_t given_ = 0;
  std::unique_ptr<ByteReader> rest_;
};

}  // namespace

std::unique_ptr<ByteReader> prefixedReader(std::string prefix, std::unique_ptr<ByteReader> rest) {
  if (prefix.empty()) return rest;
  return std::make_unique<PrefixedReader>(std::move(prefix), std::move(rest));
}

std::string takeFirstBytes(ByteReader& reader, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const std::int64_t n = reader.read(bytes.data() + got, count - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace tabrix
