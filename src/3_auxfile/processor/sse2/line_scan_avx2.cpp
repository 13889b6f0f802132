// The key-line search with AVX2 instructions: two compares of 32 bytes for
// 64. The build compiles this file alone for AVX2; it runs only where the
// processor has it.
#include <immintrin.h>

#include "auxfile/line_scan.h"

namespace tabrix {
namespace {

std::uint64_t lineFeedMaskAvx2(const char* p) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed)));
  const auto highBits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed)));
  return lowBits | static_cast<std::uint64_t>(highBits) << 32;
}

}  // namespace

bool searchKeyLineAvx2(LineScanState& state, std::uint64_t& start, std::uint64_t& feed) {
  return searchKeyLine<lineFeedMaskAvx2>(state, start, feed);
}

}  // namespace tabrix
