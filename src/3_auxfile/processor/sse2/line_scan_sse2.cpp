// The key-line search with the SSE2 instructions every x86-64 processor has,
// and the choice of the AVX2 one where the processor has those too.
#include "auxfile/line_scan.h"
#include "line_feed_mask.h"

namespace tabrix {

bool searchKeyLineAvx2(LineScanState& state, std::uint64_t& start, std::uint64_t& feed);

KeyLineSearch keyLineSearch() {
  static const KeyLineSearch search = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? searchKeyLineAvx2 : searchKeyLine<lineFeedMaskOf64>;
  }();
  return search;
}

}  // namespace tabrix
