// A reader that reads its source ahead on a thread of its own: a
// decompressor then works while the bytes it gave before are converted.
#pragma once

#include <memory>

#include "system/byte_reader.h"

namespace tabrix {

// Reads source ahead in pieces; the source is used by the reading thread
// alone until the result goes.
std::unique_ptr<ByteReader> readAhead(std::unique_ptr<ByteReader> source);

}  // namespace tabrix
