// The molecules of an aux file one at a time, read front to back from its
// input.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auxfile/aux_line_store.h"
#include "auxfile/input_bytes.h"
#include "auxfile/line_text.h"

namespace tabrix {

// Each molecule comes as a store of its own that holds just that molecule's
// candidate key lines: the lookups of molecule 1 of each such store see
// exactly what they would see for that molecule in the whole file's store.
// Its lines are not numbered (their line numbers are 0): nothing needs them
// once the key lines are found.
// Only the current block's bytes are held, however long the file; a block
// is complete when the line that closes it (the next molecule's marker
// line, or the file's last line) has been read.
class MoleculeStream {
 public:
  explicit MoleculeStream(InputBytes& input) : input_(input) {}

  // Fills block with the next molecule: its text runs from its marker line
  // through the line that closes it, and its key-line offsets count from
  // the text's start. The block stays valid until the next call. False when
  // no molecule is left.
  bool next(AuxLineStore& block);

  // Bytes of the input looked at so far, and whether it held any at all.
  std::uint64_t bytesScanned() const { return scan_; }
  bool empty() const { return !sawBytes_; }
  // The input's first bytes (up to kFirstBytesKept), for telling what a
  // file without a molecule holds.
  static constexpr std::size_t kFirstBytesKept = 4096;
  const std::string& firstBytes() const { return firstBytes_; }

 private:
  // Makes the view hold the bytes up to end, or the input's end.
  void reach(std::uint64_t end) {
    if (base_ + view_.size() < end && !atEnd_) widen(end);
  }
  void widen(std::uint64_t end);
  // The start of the next key line, and its line feed (0 for a last line
  // without one); false at the input's end. A key line has an upper-case
  // letter as its second character, inside the line.
  bool nextKeyLineStart(std::uint64_t& start, std::uint64_t& feed) {
    for (;;) {
      if (mask_ == 0 && !nextLineFeeds()) return lastKeyLineStart(start, feed);
      const std::uint64_t lineFeed = maskBase_ + static_cast<std::uint64_t>(std::countr_zero(mask_));
      mask_ &= mask_ - 1;
      const std::uint64_t lineStart = scan_;
      scan_ = lineFeed + 1;
      if (passing_) {
        passing_ = false;  // the line was no key line, and its bytes are gone
        continue;
      }
      if (lineStart + 1 < lineFeed && isUpperLetter(byteAt(lineStart + 1))) {
        start = lineStart;
        feed = lineFeed;
        return true;
      }
    }
  }
  // The line feeds are found 64 bytes at a time as a bit mask: a file of
  // short lines is read at close to the speed of reading it, where one
  // search call per line would cost more than the line. Moves on to the
  // next 64 bytes that hold a line feed; false when the input ends first.
  bool nextLineFeeds();
  // A last line without a line feed, when it is a key line.
  bool lastKeyLineStart(std::uint64_t& start, std::uint64_t& feed);
  // The next key line, its offset counted from origin; false at the input's
  // end.
  bool nextKeyLine(KeyLineEntry& entry, std::uint64_t origin) {
    std::uint64_t start = 0;
    std::uint64_t feed = 0;
    if (!nextKeyLineStart(start, feed)) return false;
    entry = keyLineAt(start, feed, origin);
    return true;
  }
  // The key line that starts at offset, with its offset from origin; feed
  // is its line feed, or 0 when it has none.
  KeyLineEntry keyLineAt(std::uint64_t offset, std::uint64_t feed, std::uint64_t origin) const;
  bool holdsMarker(const KeyLineEntry& entry, std::uint64_t origin) const;
  // The entry of the input's last line, which the last block ends with.
  KeyLineEntry lastLine(std::uint64_t origin) const;
  char byteAt(std::uint64_t offset) const { return view_[offset - base_]; }

  InputBytes& input_;
  std::string_view view_;  // the input from base_ on
  std::uint64_t base_ = 0;
  bool atEnd_ = false;     // the view reaches the input's end
  bool sawBytes_ = false;
  bool ended_ = false;
  std::string firstBytes_;

  std::uint64_t scan_ = 0;  // the start of the next line to look at
  // Before the first molecule nothing is kept: the line being read is known
  // to be no key line, and its bytes have been let go, however long it is.
  bool passing_ = false;
  // The line feeds not yet passed of the maskBytes_ bytes (at most 64)
  // from maskBase_ on; the input before them has been searched.
  std::uint64_t maskBase_ = 0;
  std::uint64_t maskBytes_ = 0;
  std::uint64_t mask_ = 0;

  // The next block's marker line, once read.
  bool haveMarker_ = false;
  KeyLineEntry marker_;  // its offset counts from the input's start
};

}  // namespace tabrix
