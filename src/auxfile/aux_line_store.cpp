#include "aux_line_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "line_text.h"

namespace tabrix {
namespace {

// The end of the line that starts at offset: the position of its line feed,
// or the end of the text.
std::uint64_t lineFeedAt(std::string_view text, std::uint64_t offset) {
  const void* found = std::memchr(text.data() + offset, '\n', text.size() - offset);
  return found == nullptr ? text.size()
                          : static_cast<std::uint64_t>(static_cast<const char*>(found) - text.data());
}

std::string_view lineBetween(std::string_view text, std::uint64_t offset, std::uint64_t feed) {
  std::uint64_t end = feed;
  if (feed < text.size() && end > offset && text[end - 1] == '\r') --end;
  return text.substr(offset, end - offset);
}

}  // namespace

std::string_view lineAt(std::string_view text, std::uint64_t offset) {
  if (offset >= text.size()) return {};
  return lineBetween(text, offset, lineFeedAt(text, offset));
}

std::uint64_t nextLineOffset(std::string_view text, std::uint64_t offset) {
  const std::uint64_t feed = lineFeedAt(text, offset);
  return feed < text.size() ? feed + 1 : text.size();
}

std::string_view keyLine120(const AuxLineStore& store, std::uint64_t p) {
  const std::uint64_t offset = keyLineEntry(store, p).offset;
  const std::string_view text = store.text;
  if (offset >= text.size()) return {};
  // Only the first 120 characters count, so the line end is looked for in
  // the next 121 bytes only (120 characters and a carriage return).
  const std::size_t window = std::min<std::uint64_t>(text.size() - offset, kLineWidth + 1);
  const void* found = std::memchr(text.data() + offset, '\n', window);
  if (found == nullptr) return first120(text.substr(offset, window));
  const auto feed = static_cast<std::uint64_t>(static_cast<const char*>(found) - text.data());
  return first120(lineBetween(text, offset, feed));
}

AuxLineStore buildAuxLineStore(FileBytes bytes) {
  AuxLineStore store;
  store.bytes = std::move(bytes);
  store.text = store.bytes.view();
  const std::string_view text = store.text;
  const std::uint64_t size = text.size();

  std::uint64_t lineNumber = 0;
  std::uint64_t offset = 0;
  std::uint64_t lastLineOffset = 0;
  while (offset < size) {
    ++lineNumber;
    lastLineOffset = offset;
    const std::uint64_t feed = lineFeedAt(text, offset);
    // A key line has an upper-case letter as its second character; the
    // character must lie inside this line (before the CR of a CR LF end, too).
    const std::uint64_t lineEnd = (feed < size && feed > offset && text[feed - 1] == '\r') ? feed - 1 : feed;
    if (offset + 1 < lineEnd && isUpperLetter(text[offset + 1])) {
      store.keyLineIndex.push_back({lineNumber, offset});
      const std::uint64_t width = std::min<std::uint64_t>(lineEnd - offset, kLineWidth);
      if (text.substr(offset, width).find(kMoleculeMarker) != std::string_view::npos) {
        store.moleculeStarts.push_back(store.keyLineIndex.size());
      }
    }
    offset = feed < size ? feed + 1 : size;
  }
  store.lineCount = lineNumber;
  if (lineNumber == 0) return store;
  store.keyLineIndex.push_back({lineNumber, lastLineOffset});
  store.moleculeStarts.push_back(store.keyLineIndex.size());
  return store;
}

}  // namespace tabrix
