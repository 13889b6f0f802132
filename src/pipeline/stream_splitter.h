// A stream's bytes (a pipe, a decompressed file, an archive's member) split
// into chunks of whole molecule blocks at their marker lines, as they are
// given, read after read. Bytes before the first molecule are passed over
// and never held; a block is held whole up to a size, and beyond it goes to
// a temporary file as it passes (a stream cannot be read twice), so that
// memory stays bounded whatever the stream holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <memory>

#include "auxfile/aux_line_store.h"
#include "input/unit_conversion.h"
#include "spilled_block.h"

namespace tabrix {

// Whole molecule blocks from a marker line on. Unless last, the text ends
// with the marker line of the next block, which the last block's lookups
// see as their last line, and which is no block of its own. The first
// chunk of a stream carries the last run line of the bytes before its
// first block. A block too large to hold is a chunk of its own, spilled,
// with no text. Blocks converted already (a compressed unit's, on the
// thread that decoded it) are a chunk of their own, with no text.
struct StreamChunk {
  std::string text;
  bool last = false;
  RunLine runLineBefore = RunLine::None;
  std::unique_ptr<SpilledBlock> spilled;
  std::unique_ptr<UnitConversion::Converted> converted;
};

class StreamSplitter {
 public:
  // A chunk is split off at about chunkBytes; a block of more than
  // largeBlockBytes is spilled.
  StreamSplitter(std::size_t chunkBytes, std::size_t largeBlockBytes)
      : chunkBytes_(chunkBytes), largeBlockBytes_(largeBlockBytes) {}

  // The stream's next bytes, and its end.
  void give(std::string_view bytes);
  void end() { ended_ = true; }
  // The stream failed (a read, a decompressor): it ends here, and the
  // block that its last bytes were part of gives no row. The blocks known
  // whole (a later marker line ends them) are split off as a chunk.
  bool endWithFailure(StreamChunk& chunk, std::string& spare);

  enum class Next {
    Chunk,     // chunk holds the next chunk
    NeedMore,  // the bytes given hold no further chunk yet
    End,       // the stream has ended and every chunk was split off
  };
  // Splits off the next chunk; its text may reuse spare's memory.
  Next next(StreamChunk& chunk, std::string& spare);
  // Splits off the blocks held that are known whole (a later marker line ends
  // them) however few, leaving the last one open: for a stream that
  // pauses, whose rows should not wait for the chunk to fill. False when
  // there is no such block.
  bool splitWholeBlocks(StreamChunk& chunk, std::string& spare);
  // The bytes given end with the marker line (of markerLine bytes) of the
  // first of blocks converted already, and the next bytes given begin with
  // the marker line that closes the last of them. Once every chunk before
  // is split off (next gave NeedMore): the blocks held before that marker
  // line go as before, if any (hasBefore), and the converted blocks as
  // blocks. False, with nothing split, when the bytes given do not end so.
  bool takeConverted(std::size_t markerLine, std::unique_ptr<UnitConversion::Converted> converted,
                     StreamChunk& before, bool& hasBefore, StreamChunk& blocks, std::string& spare);

  // The memory the bytes held take.
  std::size_t bytesHeld() const { return buffer_.capacity(); }

 private:
  // Gives bytes to the block being spilled; once it is complete, the bytes
  // from its closing line on begin the buffer again.
  void spill(std::string_view bytes);
  // The block spilled is complete: the buffer begins again with the bytes
  // from its closing line on, untaken after them.
  void restartAfterSpilled(std::string_view untaken);
  // The spilled block as the chunk; last when the stream ended inside it.
  void takeSpilled(StreamChunk& chunk);
  // The next chunk while a block is spilled: the block, once complete or
  // once the stream ended.
  Next nextSpilled(StreamChunk& chunk);
  // Looks for the stream's first block, letting go of the bytes before it;
  // true once it begins the buffer.
  bool startFirstBlock();

  std::size_t chunkBytes_;
  std::size_t largeBlockBytes_;
  std::unique_ptr<SpilledBlock> spilled_;  // the block being spilled, if any
  std::string buffer_;     // the bytes from the chunk's start (or, before
                           // the first molecule, from some bytes back)
  bool started_ = false;   // buffer_ begins with the chunk's marker line
  bool startsLine_ = true; // buffer_'s first byte begins a line
  std::size_t searchFrom_ = 0;
  std::int64_t molecules_ = 0;
  std::size_t lastStart_ = 0;  // of the last marker line found in buffer_
  RunLine runLineBefore_ = RunLine::None;  // before the first block, until its chunk takes it
  bool ended_ = false;
  bool done_ = false;
};

}  // namespace tabrix
