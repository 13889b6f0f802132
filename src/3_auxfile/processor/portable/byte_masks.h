// Bytes of a kind among 64 as a bit mask, byte by byte, for processors
// without a faster way the build knows of.
#pragma once

#include <cstdint>

namespace tabrix {

// The line feeds.
inline std::uint64_t lineFeedMaskOf64(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (p[i] == '\n') mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// The upper-case letters A to Z.
inline std::uint64_t upperLetterMaskOf64(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (p[i] >= 'A' && p[i] <= 'Z') mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace tabrix
