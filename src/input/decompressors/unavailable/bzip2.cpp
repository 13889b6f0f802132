// This build reads no bzip2: its library was not there when it was built.
#include "input/decompression.h"

namespace tabrix {

std::unique_ptr<Decompressor> bzip2Decompressor(std::unique_ptr<ByteReader>, const DecoderThreads&) {
  return nullptr;
}

}  // namespace tabrix
