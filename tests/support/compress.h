// Compressing test data in memory, with the same libraries Tabrix reads it
// with, so that no outside program is needed.
#pragma once

#include <string>

namespace tabrix::testing {

enum class Compressor { Gzip, Bzip2, Xz, Zstd };

std::string compress(Compressor compressor, const std::string& text);

}  // namespace tabrix::testing
