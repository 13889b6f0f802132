#include "input/decompression.h"

#include "decompressors/decoding_ahead.h"

namespace tabrix {
namespace {

// Decoded ahead of the reading thread in blocks of this size, this many.
constexpr std::size_t kAheadBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kAheadBlocks = 4;

std::unique_ptr<Decompressor> decompressorOfKind(ContentKind kind,
                                                 std::unique_ptr<ByteReader> source,
                                                 const DecoderThreads& threads) {
  switch (kind) {
    case ContentKind::Gzip: return gzipDecompressor(std::move(source));
    case ContentKind::Bzip2: return bzip2Decompressor(std::move(source), threads);
    case ContentKind::Xz: return xzDecompressor(std::move(source), threads);
    case ContentKind::Zstd: return zstdDecompressor(std::move(source), threads);
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<Decompressor> decompressorOf(ContentKind kind, std::unique_ptr<ByteReader> source,
                                             const DecoderThreads& threads) {
  // A pipe is decoded as it comes: a thread of its own could wait for its
  // bytes after the run has ended.
  const bool ahead = threads.threads >= 2 && threads.fileBytes >= kDecodedAheadFrom &&
                     source != nullptr && !source->mayWait();
  std::unique_ptr<Decompressor> decompressor = decompressorOfKind(kind, std::move(source), threads);
  if (!ahead || decompressor == nullptr || decompressor->decodesOnThreads()) return decompressor;
  return std::make_unique<DecodingAhead>(std::move(decompressor), kAheadBlockBytes, kAheadBlocks);
}

bool isCompressed(ContentKind kind) {
  return kind == ContentKind::Gzip || kind == ContentKind::Bzip2 || kind == ContentKind::Xz ||
         kind == ContentKind::Zstd;
}

}  // namespace tabrix
