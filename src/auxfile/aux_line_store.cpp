#include "auxfile/aux_line_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_masks.h"  // the processor's own, chosen by the build
#include "auxfile/line_text.h"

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

// Whether the line from offset to end (its line end excluded) has a
// character other than a blank after its first kLineWidth.
bool runsOnPastLineWidth(std::string_view text, std::uint64_t offset, std::uint64_t end) {
  if (end - offset <= kLineWidth) return false;
  const std::string_view rest = text.substr(offset + kLineWidth, end - offset - kLineWidth);
  return rest.find_first_not_of(' ') != std::string_view::npos;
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
    if (offset + 1 >= feed) continue;
    const char second = text_[offset + 1];
    if (isUpperLetter(second)) {
      const std::uint64_t end = lineEndAt(text_, offset, feed);
      entry = {offset, std::min<std::uint64_t>(end - offset, kLineWidth),
               runsOnPastLineWidth(text_, offset, end)};
      marker = holdsMoleculeMarker(text_.substr(offset, entry.width));
      return true;
    }
    if (second == '#' && holdsResultsBanner(text_.substr(offset, feed - offset))) ++banners_;
  }
  if (lineNumber_ > 0) {
    const std::uint64_t end = lineEndAt(text_, lastLineOffset_, lineFeedAt(text_, lastLineOffset_));
    entry = {lastLineOffset_, std::min<std::uint64_t>(end - lastLineOffset_, kLineWidth),
             runsOnPastLineWidth(text_, lastLineOffset_, end)};
  }
  marker = false;
  return false;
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
    if (marker) {
      store.moleculeStarts.push_back(store.keyLineIndex.size());
      store.bannersBefore.push_back(scanner.bannersScanned());
    }
  }
  store.lineCount = scanner.linesScanned();
  if (store.lineCount == 0) return store;
  store.keyLineIndex.push_back(entry);
  store.moleculeStarts.push_back(store.keyLineIndex.size());
  store.bannersBefore.push_back(scanner.bannersScanned());
  return store;
}

}  // namespace tabrix
