// A molecule block too large to hold in memory, taken from its bytes as
// they pass by: each key line's first characters are kept, with where the
// line after it starts, so that the block's lookups see exactly what they
// would see in its text, and the value lines of its arrays are read again
// from the input's bytes. What the block holds besides its key lines is
// never kept, however large it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auxfile/aux_line_store.h"

namespace tabrix {

class LargeBlock {
 public:
  // start: where the block's marker line starts in the input.
  explicit LargeBlock(std::uint64_t start);

  // Takes the input's bytes that follow those taken before (from start on);
  // returns how many it took: all, or fewer once the block is complete, its
  // closing line (the next molecule's marker line) taken.
  std::size_t take(std::string_view bytes);
  bool complete() const { return complete_; }
  // Where the bytes taken so far end.
  std::uint64_t taken() const { return offset_; }
  // The input ended after the bytes taken: the block is its last.
  void takeEnd();

  // The block as a store of one molecule whose value lines come from bytes;
  // the store holds views into this block, which must outlive it.
  AuxLineStore store(const BlockBytes& bytes);

 private:
  // The line from lineStart_ on ends at end (its line feed, or the input's
  // end); head holds its first characters. A key line is kept.
  void endLine(std::uint64_t end, bool atFeed, std::string_view head);

  std::uint64_t offset_;     // the next byte to take
  std::uint64_t lineStart_;  // where the line being taken starts
  std::uint64_t lastLine_;   // where the last complete line starts
  // The first characters of the line being taken (a carriage return after
  // the 120th and the line feed after it are looked at too).
  std::string head_;
  std::string text_;  // the key lines' first characters, one after the other
  std::vector<KeyLineEntry> entries_;
  std::vector<std::uint64_t> lineAfter_;
  bool lastLineIsKey_ = false;
  bool complete_ = false;
  bool ended_ = false;
  bool endEntry_ = false;
  std::uint64_t end_ = 0;  // where the block's lines end
};

}  // namespace tabrix
