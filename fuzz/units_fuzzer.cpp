// Feeds compressed bytes to the decompressors that decode units (zstd
// frames, xz and bzip2 blocks) on threads, as a large file would be read,
// and to the same decompressors on the reading thread alone. The first byte
// picks the format and the threads; the rest is the file. Besides crashes
// and sanitizer reports, it aborts when the two differ: in how they fail,
// or in the bytes of a file that does not fail.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "support/kept_conversion.h"
#include "support/memory_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabrix;
  if (size < 1) return 0;
  static constexpr ContentKind kKinds[] = {ContentKind::Zstd, ContentKind::Bzip2, ContentKind::Xz};
  const ContentKind kind = kKinds[data[0] % 3];
  const unsigned threads = 3 + (data[0] / 3) % 4;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto decoded = [&](const DecoderThreads& decoders) {
    const std::unique_ptr<Decompressor> decompressor =
        decompressorOf(kind, std::make_unique<testing::MemoryReader>(file), decoders);
    return testing::readAll(*decompressor);
  };
  const testing::ReadOut alone = decoded({});
  const testing::ReadOut onThreads =
      decoded({threads, std::size_t{64} << 20, kDecodedOnThreadsFrom});
  // Of a file that fails, the bytes given before the failure may differ:
  // a unit on a thread gives its bytes once it is whole and checked, a
  // decompressor alone those of a corrupt unit up to where it sees the
  // fault, which may depend on how its input came.
  fuzzing::check(onThreads.failure.kind == alone.failure.kind);
  if (alone.failure.kind == ReadFailure::Kind::None) fuzzing::check(onThreads.bytes == alone.bytes);
  // Memory for a few units at once, so that units wait for room.
  const std::unique_ptr<Decompressor> converting = decompressorOf(
      kind, std::make_unique<testing::MemoryReader>(file),
      {threads, std::size_t{4} << 20, kDecodedOnThreadsFrom});
  ReadFailure failure;
  const std::string converted = testing::readConverted(*converting, failure);
  fuzzing::check(failure.kind == alone.failure.kind);
  if (alone.failure.kind == ReadFailure::Kind::None) fuzzing::check(converted == alone.bytes);
  return 0;
}
