// Bytes of a kind among 64 as a bit mask, with the SSE2 instructions every
// x86-64 processor has: four compares of 16 bytes.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tabrix {

// The bytes equal to c.
inline std::uint64_t byteMaskOf64(const char* p, char c) {
  const __m128i wanted = _mm_set1_epi8(c);
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
}

// The line feeds.
inline std::uint64_t lineFeedMaskOf64(const char* p) { return byteMaskOf64(p, '\n'); }

// The bytes that make a line's second character matter: the upper-case
// letters A to Z, which begin a key line, and "#", which may begin a
// results banner. The compares are of signed bytes: those from 128 on are
// below 'A'.
inline std::uint64_t keyOrCommentMaskOf64(const char* p) {
  const __m128i beforeA = _mm_set1_epi8('A' - 1);
  const __m128i afterZ = _mm_set1_epi8('Z' + 1);
  const __m128i hash = _mm_set1_epi8('#');
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
    const __m128i wanted = _mm_or_si128(letters, _mm_cmpeq_epi8(bytes, hash));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(wanted));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
}

// Both of the masks above from one load of the 64 bytes: the scan of a
// whole text takes them for every block.
struct LineMasks {
  std::uint64_t feeds = 0;
  std::uint64_t keyOrComment = 0;
};

inline LineMasks lineMasksOf64(const char* p) {
  // A byte is a letter when, moved so that "A" is the least signed byte,
  // it is below the least plus 26.
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i moveA = _mm_set1_epi8(static_cast<char>(-128 - 'A'));
  const __m128i pastZ = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i hash = _mm_set1_epi8('#');
  LineMasks masks;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const auto feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    const __m128i letters = _mm_cmplt_epi8(_mm_add_epi8(bytes, moveA), pastZ);
    const auto wanted = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(letters, _mm_cmpeq_epi8(bytes, hash))));
    masks.feeds |= static_cast<std::uint64_t>(feeds) << (16 * part);
    masks.keyOrComment |= static_cast<std::uint64_t>(wanted) << (16 * part);
  }
  return masks;
}

}  // namespace tabrix
