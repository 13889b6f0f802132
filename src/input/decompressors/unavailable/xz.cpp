// This build reads no xz: its library was not there when it was built.
#include "input/decompression.h"

namespace tabrix {

std::unique_ptr<Decompressor> xzDecompressor(std::unique_ptr<ByteReader>, const DecoderThreads&) {
  return nullptr;
}

}  // namespace tabrix
