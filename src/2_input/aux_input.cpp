// What every system's aux input shares: the choice of a decompressor by the
// first bytes.
#include "input/aux_input.h"

#include <algorithm>
#include <cstring>

#include "input/content_kind.h"
#include "input/decompression.h"
#include "input/read_ahead.h"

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

 private:
  std::string prefix_;
  std::size_t given_ = 0;
  std::unique_ptr<ByteReader> rest_;
};

// A reader that fails at once: a compressed kind this build cannot read.
class UnsupportedReader : public ByteReader {
 public:
  explicit UnsupportedReader(std::string_view kind)
      : failure_{ReadFailure::Kind::Unsupported, 0, std::string(kind)} {}
  std::int64_t read(char*, std::size_t) override { return -1; }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return 0; }

 private:
  ReadFailure failure_;
};

}  // namespace

std::unique_ptr<ByteReader> prefixedReader(std::string prefix, std::unique_ptr<ByteReader> rest) {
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

std::unique_ptr<ByteReader> decompressedReader(std::unique_ptr<ByteReader> file,
                                               std::string firstBytes, InputSharing sharing) {
  const ContentKind kind = recognizeContent(firstBytes);
  auto source = std::make_unique<PrefixedReader>(std::move(firstBytes), std::move(file));
  if (!isCompressed(kind)) return source;
  std::unique_ptr<ByteReader> decompressor = decompressorOf(kind, std::move(source));
  if (decompressor == nullptr) return std::make_unique<UnsupportedReader>(contentKindName(kind));
  // Decompressing is the slowest part of reading such a file: alone, it
  // runs on a thread of its own.
  if (sharing == InputSharing::Shared) return decompressor;
  return readAhead(std::move(decompressor));
}

std::unique_ptr<ByteReader> decompressorOf(ContentKind kind, std::unique_ptr<ByteReader> source) {
  switch (kind) {
    case ContentKind::Gzip: return gzipDecompressor(std::move(source));
    case ContentKind::Bzip2: return bzip2Decompressor(std::move(source));
    case ContentKind::Xz: return xzDecompressor(std::move(source));
    case ContentKind::Zstd: return zstdDecompressor(std::move(source));
    default: return nullptr;
  }
}

bool isCompressed(ContentKind kind) {
  return kind == ContentKind::Gzip || kind == ContentKind::Bzip2 || kind == ContentKind::Xz ||
         kind == ContentKind::Zstd;
}

}  // namespace tabrix
