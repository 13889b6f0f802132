// Line feeds and upper-case letters of 64 bytes as bit masks, byte by byte,
// for processors without a faster way the build knows of.
#pragma once

#include <cstdint>

namespace tabrix {

inline std::uint64_t lineFeedMaskOf64(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (p[i] == '\n') mask |= std::uint64_t{1} << i;
  }
  return mask;
}

inline void feedAndUpperMasksOf64(const char* p, std::uint64_t& feeds, std::uint64_t& upper) {
  feeds = 0;
  upper = 0;
  for (int i = 0; i < 64; ++i) {
    if (p[i] == '\n') feeds |= std::uint64_t{1} << i;
    if (p[i] >= 'A' && p[i] <= 'Z') upper |= std::uint64_t{1} << i;
  }
}

}  // namespace tabrix
