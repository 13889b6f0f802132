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
#include "auxfile/line_scan.h"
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
  std::uint64_t bytesScanned() const { return scan_.scan; }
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
  // without one); false at the input's end.
  bool nextKeyLineStart(std::uint64_t& start, std::uint64_t& feed);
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

  // Where the search for key lines stands (its view is view_ when it runs).
  // Before the first molecule nothing is kept: a line known to be no key
  // line is passed with its bytes let go, however long it is.
  LineScanState scan_;
  const KeyLineSearch search_ = keyLineSearch();

  // The next block's marker line, once read.
  bool haveMarker_ = false;
  KeyLineEntry marker_;  // its offset counts from the input's start
};

}  // namespace tabrix
