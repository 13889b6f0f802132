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

std::unique_ptr<ByteReader> decompressedReader(std::unique_ptr<ByteReader> file,
                                               std::string firstBytes, InputSharing sharing) {
  const ContentKind kind = recognizeContent(firstBytes);
  auto source = prefixedReader(std::move(firstBytes), std::move(file));
  if (!isCompressed(kind)) return source;
  std::unique_ptr<ByteReader> decompressor = decompressorOf(kind, std::move(source));
  if (decompressor == nullptr) return std::make_unique<UnsupportedReader>(contentKindName(kind));
  // Decompressing is the slowest part of reading such a file: alone, it
  // runs on a thread of its own.
  if (sharing == InputSharing::Shared) return decompressor;
  return readAhead(std::move(decompressor));
}

}  // namespace tabrix
