#include "input/decompression.h"

namespace tabrix {

std::unique_ptr<Decompressor> decompressorOf(ContentKind kind, std::unique_ptr<ByteReader> source,
                                             const DecoderThreads& threads) {
  switch (kind) {
    case ContentKind::Gzip: return gzipDecompressor(std::move(source));
    case ContentKind::Bzip2: return bzip2Decompressor(std::move(source), threads);
    case ContentKind::Xz: return xzDecompressor(std::move(source), threads);
    case ContentKind::Zstd: return zstdDecompressor(std::move(source), threads);
    default: return nullptr;
  }
}

bool isCompressed(ContentKind kind) {
  return kind == ContentKind::Gzip || kind == ContentKind::Bzip2 || kind == ContentKind::Xz ||
         kind == ContentKind::Zstd;
}

}  // namespace tabrix
