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

// The masks of the fewer than 64 bytes at the text's end; the bytes past
// it are in neither.
[[gnu::noinline]] LineMasks lineMasksOfLast(const char* p, std::uint64_t available) {
  LineMasks masks;
  for (std::uint64_t i = 0; i < available; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == '\n') masks.feeds |= bit;
    if (isUpperLetter(p[i]) || p[i] == '#') masks.keyOrComment |= bit;
  }
  return masks;
}

// The masks of the (at most) 64 bytes from p on.
inline LineMasks lineMasksAt(const char* p, std::uint64_t available) {
  if (available >= 64) [[likely]] return lineMasksOf64(p);
  return lineMasksOfLast(p, available);
}

// Whether the line from offset to end (its line end excluded) has a
// character other than a blank after its first kLineWidth.
bool runsOnPastLineWidth(std::string_view text, std::uint64_t offset, std::uint64_t end) {
  if (end - offset <= kLineWidth) return false;
  const std::string_view rest = text.substr(offset + kLineWidth, end - offset - kLineWidth);
  return rest.find_first_not_of(' ') != std::string_view::npos;
}

// The index entry of the line from offset to its line feed at feed (or
// the text's end).
KeyLineEntry keyLineEntryAt(std::string_view text, std::uint64_t offset, std::uint64_t feed) {
  const std::uint64_t end = lineEndAt(text, offset, feed);
  return {offset, std::min<std::uint64_t>(end - offset, kLineWidth),
          runsOnPastLineWidth(text, offset, end)};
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

AuxLineStore indexAuxText(std::string_view text) {
  AuxLineStore store;
  store.text = text;
  store.lastMoleculeEnd = text.size();
  const std::uint64_t size = text.size();
  if (size == 0) return store;
  // The text is read 64 bytes at a time as bit masks of its line feeds and
  // of the bytes that make a line's second character matter (an upper-case
  // letter begins a key line, "#" perhaps a results banner). From the line
  // feeds follow the line starts, and from those the lines' second
  // characters: only the lines whose second character matters are visited,
  // so that the value lines between key lines cost no step of their own.
  std::uint64_t banners = 0;
  std::uint64_t startCarry = 1;   // a line starts at the block's first byte
  std::uint64_t secondCarry = 0;  // the block's first byte is a line's second
  // The masks of the block after too: most key lines are short, and their
  // line feed is in it when not in their own block.
  LineMasks masks = lineMasksAt(text.data(), size);
  for (std::uint64_t block = 0; block < size; block += 64) {
    const LineMasks after =
        block + 64 < size ? lineMasksAt(text.data() + block + 64, size - block - 64) : LineMasks{};
    // The lines that start in the block with a character other than their
    // line feed: an empty line has no second character.
    const std::uint64_t filled = ((masks.feeds << 1) | startCarry) & ~masks.feeds;
    const std::uint64_t seconds = (filled << 1) | secondCarry;
    startCarry = masks.feeds >> 63;
    secondCarry = filled >> 63;
    for (std::uint64_t visit = seconds & masks.keyOrComment; visit != 0; visit &= visit - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(visit));
      const std::uint64_t offset = block + at - 1;
      const std::uint64_t feedsAfter = masks.feeds & (~std::uint64_t{0} << at);
      const auto firstOf = [](std::uint64_t feeds) {
        return static_cast<std::uint64_t>(std::countr_zero(feeds));
      };
      const std::uint64_t feed = feedsAfter != 0    ? block + firstOf(feedsAfter)
                                 : after.feeds != 0 ? block + 64 + firstOf(after.feeds)
                                 : block + 128 < size ? lineFeedAt(text, block + 128)
                                                      : size;
      if (text[offset + 1] == '#') {
        if (holdsResultsBanner(text.substr(offset, feed - offset))) ++banners;
        continue;
      }
      const KeyLineEntry entry = keyLineEntryAt(text, offset, feed);
      store.keyLineIndex.push_back(entry);
      if (holdsMoleculeMarker(text.substr(offset, entry.width))) {
        store.moleculeStarts.push_back(store.keyLineIndex.size());
        store.bannersBefore.push_back(banners);
      }
    }
    masks = after;
  }
  // The last line, key line or not, ends the index.
  const std::size_t feedBefore = text.substr(0, text.back() == '\n' ? size - 1 : size).rfind('\n');
  const std::uint64_t lastLine = feedBefore == std::string_view::npos ? 0 : feedBefore + 1;
  store.keyLineIndex.push_back(keyLineEntryAt(text, lastLine, lineFeedAt(text, lastLine)));
  store.moleculeStarts.push_back(store.keyLineIndex.size());
  store.bannersBefore.push_back(banners);
  return store;
}

}  // namespace tabrix
