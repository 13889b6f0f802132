// A molecule block too large to hold in memory, taken from its bytes as
// they pass by. Of its key lines, only those that decide one of the keys its
// lookups look for are kept (first characters and where the line after it
// starts), so that the lookups find what they would find in its text, and
// the value lines of its arrays are read again from the input's bytes.
// Whatever the block holds, however many lines, it costs a few lines of
// memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auxfile/aux_line_store.h"
#include "auxfile/key_scan.h"

namespace tabrix {

class LargeBlock {
 public:
  // start: where the block's marker line starts in the input; keys: what
  // its lookups look for, which must outlive the block.
  LargeBlock(std::uint64_t start, const KeySet& keys);

  // A part of a block, taken by another thread from its bytes from begin
  // on while the block's own thread takes the bytes before them, so that a
  // block of gigabytes is read by many threads at once. startsLine: begin
  // starts a line. A part ends where its bytes do, or at a marker line.
  static LargeBlock part(std::uint64_t begin, bool startsLine, const KeySet& keys);
  // Takes a part whose bytes follow those taken, as taking its bytes would.
  void takePart(const LargeBlock& part);

  // Takes the input's bytes that follow those taken before (from start on);
  // returns how many it took: all, or fewer once the block is complete, its
  // closing line (the next molecule's marker line) taken.
  std::size_t take(std::string_view bytes);
  bool complete() const { return complete_; }
  // Where the bytes taken so far end.
  std::uint64_t taken() const { return offset_; }
  // Where the block's lines end, once it is complete or ended: the start of
  // the next molecule's marker line, or the input's end.
  std::uint64_t end() const { return end_; }
  // The input ended after the bytes taken: the block is its last.
  void takeEnd();

  // The block as a store of one molecule whose value lines come from bytes;
  // the store holds views into this block, which must outlive it.
  AuxLineStore store(const BlockBytes& bytes);

 private:
  // The line from lineStart_ on ends at end (its line feed, or the input's
  // end); head holds its first characters. A key line that decides a key is
  // kept.
  void endLine(std::uint64_t end, bool atFeed, std::string_view head);
  // The last line ended, at start, is no key line.
  void lastLineWasPlain(std::uint64_t start);
  // A key line that holds found, the keys still sought that it holds, is
  // kept as the line that decides them. The line runs from start to end
  // (its line feed, or the input's end) in the input.
  void decide(std::string_view line, std::uint64_t start, std::uint64_t end,
              std::uint64_t lineAfter, std::uint64_t found);
  void keep(std::string_view line, std::uint64_t start, std::uint64_t end, std::uint64_t lineAfter,
            std::uint64_t decides);
  // Lets go of the lines that decide no key any more, once they are many.
  void dropUndecisive();
  // A line that is no key line: a results banner is counted.
  void passComment(std::string_view head) {
    if (head.size() >= 2 && head[1] == '#' && holdsResultsBanner(head)) ++banners_;
  }

  const KeySet& keys_;
  std::uint64_t sought_;  // the keys not yet decided, and every key its last line decides

  std::uint64_t offset_;     // the next byte to take
  std::uint64_t lineStart_;  // where the line being taken starts
  std::uint64_t lastLine_;   // where the last complete line starts
  // The first characters of the line being taken (a carriage return after
  // the 120th and the line feed after it are looked at too).
  std::string head_;
  std::string text_;  // the key lines' first characters, one after the other
  std::vector<KeyLineEntry> entries_;
  std::vector<std::uint64_t> lineAfter_;
  // Of each entry, where its line starts and ends in the input, to tell at
  // the end whether it runs on past its first characters.
  std::vector<std::uint64_t> starts_;
  std::vector<std::uint64_t> ends_;
  // Of each entry, the keys it decides (the block's marker line and the
  // next one's are kept whatever they decide), and the entry (+ 1) that
  // decides each key its last line decides.
  std::vector<std::uint64_t> decides_;
  std::array<std::size_t, KeySet::kMaxKeys> lastDeciding_{};
  std::size_t undecisive_ = 0;  // entries that decide no key now
  std::uint64_t banners_ = 0;   // results banners among the lines taken
  bool lastLineIsKey_ = false;
  bool lastLineKept_ = false;
  bool sawLine_ = false;  // a line ended in the bytes taken
  // A part: its first line began before its bytes (openLine_ until that
  // line's feed, at firstFeed_), and the first characters of it there.
  bool part_ = false;
  bool openLine_ = false;
  bool hadOpenLine_ = false;
  std::uint64_t firstFeed_ = 0;
  std::string prefix_;
  bool complete_ = false;
  bool ended_ = false;
  bool endEntry_ = false;
  std::uint64_t end_ = 0;  // where the block's lines end
};

}  // namespace tabrix
