// The key-line search byte by byte, for processors without a faster way the
// build knows of.
#include "auxfile/line_scan.h"
#include "line_feed_mask.h"

namespace tabrix {

KeyLineSearch keyLineSearch() { return searchKeyLine<lineFeedMaskOf64>; }

}  // namespace tabrix
