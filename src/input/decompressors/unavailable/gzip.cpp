// This build reads no gzip: its library was not there when it was built.
#include "input/decompression.h"

namespace tabrix {

std::unique_ptr<Decompressor> gzipDecompressor(std::unique_ptr<ByteReader>) { return nullptr; }

}  // namespace tabrix
