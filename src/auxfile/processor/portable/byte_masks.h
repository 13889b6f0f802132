// Bytes of a kind among 64 as a bit mask, byte by byte, for processors
// without a faster way the build knows of.
#pragma once

#include <cstdint>

namespace tabrix {

// The bytes equal to c.
inline std::uint64_t byteMaskOf64(const char* p, char c) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (p[i] == c) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// The line feeds.
inline std::uint64_t lineFeedMaskOf64(const char* p) { return byteMaskOf64(p, '\n'); }

// The bytes that make a line's second character matter: the upper-case
// letters A to Z, which begin a key line, and "#", which may begin a
// results banner.
inline std::uint64_t keyOrCommentMaskOf64(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if ((p[i] >= 'A' && p[i] <= 'Z') || p[i] == '#') mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Both of the masks above.
struct LineMasks {
  std::uint64_t feeds = 0;
  std::uint64_t keyOrComment = 0;
};

inline LineMasks lineMasksOf64(const char* p) {
  return {lineFeedMaskOf64(p), keyOrCommentMaskOf64(p)};
}

}  // namespace tabrix
