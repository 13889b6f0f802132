#include "auxfile/marker_lines.h"

#include <algorithm>
#include <cstring>

#include "auxfile/aux_line_store.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

// The marker is found by its "Y", which few lines of an aux file hold,
// rather than by its common first letter.
constexpr std::size_t kAnchor = 10;
static_assert(kMoleculeMarker[kAnchor] == 'Y');

// A marker counts only within a key line's first kLineWidth characters, so
// its line starts at most this many bytes before it.
constexpr std::size_t kMarkerReach = kLineWidth - kMoleculeMarker.size();

}  // namespace

MarkerLineSearch findMarkerLine(std::string_view view, std::size_t from, std::size_t searchFrom,
                                bool startsLine, bool ends) {
  const std::size_t size = view.size();
  std::size_t at = std::max(from, searchFrom) + kAnchor;
  while (at < size) {
    const void* anchor = std::memchr(view.data() + at, 'Y', size - at);
    if (anchor == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(anchor) - view.data());
    const std::size_t marker = at - kAnchor;
    ++at;
    if (marker + kMoleculeMarker.size() > size) {
      // The view's end cuts the text off: it may yet prove to be a marker.
      if (ends) break;
      return {false, 0, marker};
    }
    if (view.compare(marker, kMoleculeMarker.size(), kMoleculeMarker) != 0) continue;
    // The start of its line, no further back than the marker may stand.
    const std::size_t lowest = marker > kMarkerReach ? marker - kMarkerReach : 0;
    std::size_t lineStart = marker;
    while (lineStart > lowest && view[lineStart - 1] != '\n') --lineStart;
    const bool atLineStart = lineStart > 0 ? view[lineStart - 1] == '\n' : startsLine;
    if (!atLineStart || lineStart < from) continue;
    const std::string_view head = view.substr(lineStart, marker + kMoleculeMarker.size() - lineStart);
    if (head.size() < 2 || !isUpperLetter(head[1])) continue;
    if (!holdsMoleculeMarker(head)) continue;  // a quote before it, say
    return {true, lineStart, marker + kMoleculeMarker.size()};
  }
  // A marker that the view's end may cut off starts in its last bytes.
  const std::size_t tail = kMoleculeMarker.size() - 1;
  return {false, 0, ends ? size : std::max({from, searchFrom, size > tail ? size - tail : 0})};
}

std::size_t markerLineBytes(std::string_view line, bool ends) {
  // The first kLineWidth characters, and a carriage return and line feed
  // after them, are all that is ever looked at.
  constexpr std::size_t kMost = kLineWidth + 2;
  const std::size_t feed = line.substr(0, kMost).find('\n');
  if (feed != std::string_view::npos) return feed + 1;
  if (line.size() >= kMost) return kMost;
  return ends ? line.size() : 0;
}

}  // namespace tabrix
