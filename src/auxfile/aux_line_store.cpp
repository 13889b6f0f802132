#include "aux_line_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "line_feed_mask.h"  // the processor's own, chosen by the build
#include "line_text.h"

namespace tabrix {
namespace {

std::uint64_t lineFeedAt(std::string_view text, std::uint64_t offset) {
  const void* found = std::memchr(text.data() + offset, '\n', text.size() - offset);
  return found == nullptr ? text.size()
                          : static_cast<std::uint64_t>(static_cast<const char*>(found) - text.data());
}

// The end of the line whose line feed is at feed: a carriage return just
// before the line feed is part of the line end.
std::uint64_t lineEndAt(std::string_view text, std::uint64_t offset, std::uint64_t feed) {
  return (feed < text.size() && feed > offset && text[feed - 1] == '\r') ? feed - 1 : feed;
}

// The line feeds of (at most) 64 bytes as a bit mask.
std::uint64_t lineFeedMask(const char* p, std::uint64_t available) {
  if (available >= 64) return lineFeedMaskOf64(p);
  std::uint64_t mask = 0;
  for (std::uint64_t i = 0; i < available; ++i) {
    if (p[i] == '\n') mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Whether a line holds the molecule marker. The search goes by the marker's
// "Y", which few key lines hold, rather than by its common first letter.
bool holdsMarker(std::string_view line) {
  constexpr std::size_t kAnchor = 10;  // "START OF KYRAL FILE"[10] == 'Y'
  static_assert(kMoleculeMarker[kAnchor] == 'Y');
  for (std::size_t at = line.find('Y', kAnchor); at != std::string_view::npos;
       at = line.find('Y', at + 1)) {
    if (line.compare(at - kAnchor, kMoleculeMarker.size(), kMoleculeMarker) == 0) return true;
  }
  return false;
}

}  // namespace

std::string_view lineAt(std::string_view text, std::uint64_t offset) {
  if (offset >= text.size()) return {};
  const std::uint64_t feed = lineFeedAt(text, offset);
  return text.substr(offset, lineEndAt(text, offset, feed) - offset);
}

std::string_view takeLine(std::string_view text, std::uint64_t& offset) {
  if (offset >= text.size()) return {};
  const std::uint64_t start = offset;
  const std::uint64_t feed = lineFeedAt(text, start);
  offset = feed < text.size() ? feed + 1 : text.size();
  return text.substr(start, lineEndAt(text, start, feed) - start);
}

std::uint64_t nextLineOffset(std::string_view text, std::uint64_t offset) {
  const std::uint64_t feed = lineFeedAt(text, offset);
  return feed < text.size() ? feed + 1 : text.size();
}

KeyLineScanner::KeyLineScanner(std::string_view text) : text_(text) {
  if (!text_.empty()) mask_ = lineFeedMask(text_.data(), text_.size());
}

bool KeyLineScanner::refill() {
  const std::uint64_t size = text_.size();
  do {
    if (block_ + 64 >= size) return false;
    block_ += 64;
    mask_ = lineFeedMask(text_.data() + block_, size - block_);
  } while (mask_ == 0);
  return true;
}

bool KeyLineScanner::next(KeyLineEntry& entry, bool& marker) {
  const std::uint64_t size = text_.size();
  while (offset_ < size) {
    const std::uint64_t offset = offset_;
    ++lineNumber_;
    lastLineOffset_ = offset;
    const std::uint64_t feed = nextLineFeed();
    offset_ = feed < size ? feed + 1 : size;

    // A key line has an upper-case letter as its second character, inside
    // the line (a CR or LF there is not a letter).
    if (offset + 1 < feed && isUpperLetter(text_[offset + 1])) {
      const std::uint64_t end = lineEndAt(text_, offset, feed);
      entry = {lineNumber_, offset, std::min<std::uint64_t>(end - offset, kLineWidth)};
      marker = holdsMarker(text_.substr(offset, entry.width));
      return true;
    }
  }
  if (lineNumber_ > 0) {
    const std::uint64_t end = lineEndAt(text_, lastLineOffset_, lineFeedAt(text_, lastLineOffset_));
    entry = {lineNumber_, lastLineOffset_, std::min<std::uint64_t>(end - lastLineOffset_, kLineWidth)};
  }
  marker = false;
  return false;
}

MoleculeBlocks::MoleculeBlocks(std::string_view text) : text_(text), scanner_(text) {}

bool MoleculeBlocks::next(AuxLineStore& block) {
  block.text = text_;
  block.lineCount = 0;  // a single block does not know the file's line count
  block.lastMoleculeEnd = text_.size();
  block.keyLineIndex.clear();
  block.moleculeStarts.clear();
  if (ended_) return false;
  KeyLineEntry entry;
  bool marker = false;
  // Lines before the first marker line belong to no molecule.
  while (!haveMarker_) {
    if (!scanner_.next(entry, marker)) {
      ended_ = true;
      return false;
    }
    if (marker) {
      marker_ = entry;
      haveMarker_ = true;
    }
  }
  block.keyLineIndex.push_back(marker_);
  // The block ends with its last candidate: the next marker line, which
  // opens the next molecule, or the file's last line (the end entry).
  bool more = true;
  do {
    more = scanner_.next(entry, marker);
    block.keyLineIndex.push_back(entry);
  } while (more && !marker);
  ended_ = !more;
  marker_ = entry;
  // A block that closes on the next marker line ends where that line starts.
  if (more) block.lastMoleculeEnd = entry.offset;
  block.moleculeStarts = {1, block.keyLineIndex.size()};
  return true;
}

AuxLineStore indexAuxText(std::string_view text) {
  AuxLineStore store;
  store.text = text;
  store.lastMoleculeEnd = text.size();
  KeyLineScanner scanner(text);
  KeyLineEntry entry;
  bool marker = false;
  while (scanner.next(entry, marker)) {
    store.keyLineIndex.push_back(entry);
    if (marker) store.moleculeStarts.push_back(store.keyLineIndex.size());
  }
  store.lineCount = scanner.linesScanned();
  if (store.lineCount == 0) return store;
  store.keyLineIndex.push_back(entry);
  store.moleculeStarts.push_back(store.keyLineIndex.size());
  return store;
}

}  // namespace tabrix
