#include "auxfile/marker_lines.h"

#include <algorithm>
#include <cstring>

#include "auxfile/aux_line_store.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

// The marker and the run lines are found by the "Y" of their "KYRAL",
// which few lines of an aux file hold, rather than by their common first
// letters.
constexpr std::size_t kAnchor = 10;
static_assert(kMoleculeMarker[kAnchor] == 'Y' && kRunStart[kAnchor] == 'Y');
constexpr std::size_t kRunEndAnchor = 8;
static_assert(kRunEnd[kRunEndAnchor] == 'Y');
// Bytes after the anchor that the longest of the texts takes.
constexpr std::size_t kLongestAfterAnchor = kRunStart.size() - kAnchor;
static_assert(kRunEnd.size() - kRunEndAnchor == kLongestAfterAnchor);
static_assert(kMoleculeMarker.size() - kAnchor < kLongestAfterAnchor);

// The start of the key line in which a text of the given length stands at
// at, within the first kLineWidth characters of a line that begins in the
// view at or after from; npos when there is no such line.
std::size_t keyLineStartOf(std::string_view view, std::size_t at, std::size_t length,
                           std::size_t from, bool startsLine) {
  const std::size_t reach = kLineWidth - length;
  const std::size_t lowest = at > reach ? at - reach : 0;
  std::size_t lineStart = at;
  while (lineStart > lowest && view[lineStart - 1] != '\n') --lineStart;
  const bool atLineStart = lineStart > 0 ? view[lineStart - 1] == '\n' : startsLine;
  if (!atLineStart || lineStart < from) return std::string_view::npos;
  if (at + length - lineStart < 2 || !isUpperLetter(view[lineStart + 1])) {
    return std::string_view::npos;
  }
  return lineStart;
}

// Whether the run text at at is one of a run line: no double quote before
// it in its key line.
bool isRunLine(std::string_view view, std::size_t at, std::size_t length, std::size_t from,
               bool startsLine) {
  const std::size_t lineStart = keyLineStartOf(view, at, length, from, startsLine);
  return lineStart != std::string_view::npos &&
         view.substr(lineStart, at - lineStart).find('"') == std::string_view::npos;
}

// The search, and with noteRunLines the run lines it passes: a run's end
// has its anchor 8 bytes into it, so the anchors are looked for from 8 bytes
// past the start, and a text that the view's end cuts may be a run line.
template <bool noteRunLines>
MarkerLineSearch searchMarkerLine(std::string_view view, std::size_t from, std::size_t searchFrom,
                                  bool startsLine, bool ends) {
  const std::size_t size = view.size();
  const std::size_t base = std::max(from, searchFrom);
  RunLine runLine = RunLine::None;
  // A text cut off by the view's end may yet prove to be one: the search
  // goes on there once the view is longer.
  const auto cutAt = [&](std::size_t anchor) {
    return MarkerLineSearch{false, 0, std::max(from, anchor >= kAnchor ? anchor - kAnchor : 0),
                            runLine};
  };
  for (std::size_t at = base + (noteRunLines ? kRunEndAnchor : kAnchor); at < size;) {
    const void* found = std::memchr(view.data() + at, 'Y', size - at);
    if (found == nullptr) break;
    const auto anchor = static_cast<std::size_t>(static_cast<const char*>(found) - view.data());
    at = anchor + 1;
    // The marker and a run's start stand 10 bytes before their anchor, a
    // run's end 8.
    if (anchor >= base + kAnchor) {
      const std::size_t marker = anchor - kAnchor;
      if (marker + kMoleculeMarker.size() > size) {
        if (ends) break;
        return cutAt(anchor);
      }
      if (view.compare(marker, kMoleculeMarker.size(), kMoleculeMarker) == 0) {
        const std::size_t lineStart =
            keyLineStartOf(view, marker, kMoleculeMarker.size(), from, startsLine);
        if (lineStart == std::string_view::npos) continue;
        const std::string_view head =
            view.substr(lineStart, marker + kMoleculeMarker.size() - lineStart);
        if (!holdsMoleculeMarker(head)) continue;  // a quote before it, say
        return {true, lineStart, marker + kMoleculeMarker.size(), runLine};
      }
    }
    if constexpr (!noteRunLines) continue;
    // Not a marker: perhaps a run line, whose text is longer.
    if (anchor + kLongestAfterAnchor > size) {
      if (ends) continue;
      return cutAt(anchor);
    }
    const std::size_t start = anchor - kAnchor;
    const std::size_t end = anchor - kRunEndAnchor;
    if (anchor >= base + kAnchor && view.compare(start, kRunStart.size(), kRunStart) == 0 &&
        isRunLine(view, start, kRunStart.size(), from, startsLine)) {
      runLine = RunLine::Start;
    } else if (view.compare(end, kRunEnd.size(), kRunEnd) == 0 &&
               isRunLine(view, end, kRunEnd.size(), from, startsLine)) {
      runLine = RunLine::End;
    }
  }
  // A marker or run line that the view's end may cut off starts in its last
  // bytes.
  const std::size_t tail = kMoleculeMarker.size() - 1;
  return {false, 0, ends ? size : std::max({from, searchFrom, size > tail ? size - tail : 0}),
          runLine};
}

}  // namespace

MarkerLineSearch findMarkerLine(std::string_view view, std::size_t from, std::size_t searchFrom,
                                bool startsLine, bool ends, RunLines runLines) {
  return runLines == RunLines::Noted
             ? searchMarkerLine<true>(view, from, searchFrom, startsLine, ends)
             : searchMarkerLine<false>(view, from, searchFrom, startsLine, ends);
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
