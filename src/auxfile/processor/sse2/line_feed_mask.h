// Line feeds and upper-case letters of 64 bytes as bit masks, with the SSE2
// instructions every x86-64 processor has: four loads of 16 bytes.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tabrix {

inline std::uint64_t lineFeedMaskOf64(const char* p) {
  const __m128i feed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
}

// Bit i of feeds is set when p[i] is a line feed, bit i of upper when p[i]
// is one of "A" to "Z". The signed compares leave bytes of 128 and more out.
inline void feedAndUpperMasksOf64(const char* p, std::uint64_t& feeds, std::uint64_t& upper) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i belowA = _mm_set1_epi8('A' - 1);
  const __m128i aboveZ = _mm_set1_epi8('Z' + 1);
  feeds = 0;
  upper = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const auto feedBits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(bytes, belowA), _mm_cmplt_epi8(bytes, aboveZ));
    const auto upperBits = static_cast<std::uint32_t>(_mm_movemask_epi8(letters));
    feeds |= static_cast<std::uint64_t>(feedBits) << (16 * part);
    upper |= static_cast<std::uint64_t>(upperBits) << (16 * part);
  }
}

}  // namespace tabrix
