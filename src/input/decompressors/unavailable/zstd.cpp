// This build reads no zstd: its library was not there when it was built.
#include "input/decompression.h"

namespace tabrix {

std::unique_ptr<Decompressor> zstdDecompressor(std::unique_ptr<ByteReader>, const DecoderThreads&) {
  return nullptr;
}

}  // namespace tabrix
