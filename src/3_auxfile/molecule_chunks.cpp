#include "auxfile/molecule_chunks.h"

#include <algorithm>
#include <cstring>

#include "auxfile/aux_line_store.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

// A marker counts only within a key line's first kLineWidth characters, so
// its line starts at most this many bytes before it.
constexpr std::uint64_t kMarkerReach = kLineWidth - kMoleculeMarker.size();

// The first marker in the view from offset from on, found by its "Y",
// which few lines of an aux file hold, rather than by its common first
// letter.
std::size_t findMarker(std::string_view view, std::size_t from) {
  constexpr std::size_t kAnchor = 10;
  static_assert(kMoleculeMarker[kAnchor] == 'Y');
  for (std::size_t at = from + kAnchor; at < view.size(); ++at) {
    const void* anchor = std::memchr(view.data() + at, 'Y', view.size() - at);
    if (anchor == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(anchor) - view.data());
    if (view.compare(at - kAnchor, kMoleculeMarker.size(), kMoleculeMarker) == 0) {
      return at - kAnchor;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool MoleculeChunks::findMarkerLine(std::string_view view, bool atEnd, MarkerLine& line) {
  const std::uint64_t viewEnd = start_ + view.size();
  while (searched_ < viewEnd) {
    const std::size_t at = findMarker(view, searched_ - start_);
    if (at == std::string_view::npos) {
      // A marker that the view's end cuts off is looked for again.
      const std::uint64_t partial = kMoleculeMarker.size() - 1;
      if (viewEnd - start_ > partial) searched_ = std::max(searched_, viewEnd - partial);
      return false;
    }
    const std::uint64_t marker = start_ + at;
    // The start of its line: the chunk's start is always one.
    const std::uint64_t lowest = marker - start_ > kMarkerReach ? marker - kMarkerReach - 1 : start_;
    std::uint64_t lineStart = marker;
    while (lineStart > lowest && view[lineStart - 1 - start_] != '\n') --lineStart;
    if (lineStart == lowest && lowest != start_ && view[lineStart - 1 - start_] != '\n') {
      searched_ = marker + 1;  // beyond the line's first kLineWidth characters
      continue;
    }
    const std::size_t feedAt = view.find('\n', at + kMoleculeMarker.size());
    if (feedAt == std::string_view::npos) {
      // The line goes on past the view; at the input's end it is its last
      // line, which cuts no chunk.
      searched_ = atEnd ? viewEnd : marker;
      return false;
    }
    const std::uint64_t feed = start_ + feedAt;
    searched_ = feed + 1;
    // A key line's second character is an upper-case letter, and the marker
    // counts where the line store's test finds it: within the line's first
    // kLineWidth characters, before its first double quote (a carriage
    // return before the line feed comes after the marker, and changes
    // nothing).
    if (!(lineStart + 1 < feed && isUpperLetter(view[lineStart + 1 - start_]))) continue;
    if (!holdsMoleculeMarker(view.substr(lineStart - start_, feed - lineStart))) continue;
    line = {lineStart, feed + 1};
    return true;
  }
  return false;
}

MoleculeChunks::Next MoleculeChunks::next(MoleculeChunk& chunk) {
  chunk.text.clear();
  chunk.molecules = 0;
  chunk.last = false;
  if (ended_) return Next::End;
  std::size_t wanted = sizes_.bytes;
  MarkerLine cut;
  std::int64_t cutMolecules = 0;
  for (;;) {
    const std::string_view view = input_.from(start_, wanted);
    const bool atEnd = view.size() < wanted;
    if (!view.empty()) sawBytes_ = true;
    if (start_ == 0 && firstBytes_.size() < kFirstBytesKept && view.size() > firstBytes_.size()) {
      firstBytes_.assign(view.substr(0, kFirstBytesKept));
    }
    // Every marker line after the chunk's first molecule may end the chunk;
    // it ends at the first one once the chunk is large enough.
    bool large = false;
    MarkerLine line;
    while (!large && findMarkerLine(view, atEnd, line)) {
      if (opened_ > 0) {
        cut = line;
        cutMolecules = opened_;
        large = opened_ >= sizes_.molecules || line.start - start_ >= sizes_.bytes;
      }
      ++opened_;
    }
    if (!large && atEnd && view.size() < sizes_.most) {
      if (view.empty()) {
        ended_ = true;
        return Next::End;
      }
      chunk.text.assign(view);
      chunk.molecules = opened_;
      chunk.last = true;
      ended_ = true;
      return Next::Chunk;
    }
    if (cutMolecules > 0) {
      chunk.text.assign(view.substr(0, cut.end - start_));
      chunk.molecules = cutMolecules;
      // The closing marker line opens the next chunk.
      start_ = cut.start;
      searched_ = cut.end;
      opened_ = 1;
      return Next::Chunk;
    }
    if (view.size() >= sizes_.most) return Next::TooLarge;
    wanted = std::max(wanted, view.size()) * 2;
  }
}

}  // namespace tabrix
