// A stream's bytes (a pipe, a decompressed file, an archive's member) cut
// into chunks of whole molecule blocks at their marker lines, read front to
// back in pieces. Bytes before the first molecule are passed over and never
// held; a block is held whole however large, as a stream cannot be read
// twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/byte_reader.h"

namespace tabrix {

// Whole molecule blocks from a marker line on. Unless last, the text ends
// with the marker line of the next block, which the last block's lookups
// see as their last line; molecules counts the blocks before it.
struct StreamChunk {
  std::string text;
  std::int64_t molecules = 0;
  bool last = false;
};

class StreamChunks {
 public:
  struct Sizes {
    std::size_t chunk = std::size_t{1} << 20;  // a chunk is cut at about this size
    std::size_t piece = std::size_t{1} << 20;  // bytes read at a time
  };
  StreamChunks(ByteReader& source, Sizes sizes) : source_(source), sizes_(sizes) {}

  enum class Next { Chunk, End, Failed };
  // Reads on until the next chunk is cut; its text may reuse spare's memory.
  Next next(StreamChunk& chunk, std::string spare = {});

  // The source's failure, after Failed.
  const ReadFailure& failure() const { return source_.failure(); }
  // Whether the stream held any byte at all, and the memory held now.
  bool empty() const { return !sawBytes_; }
  std::size_t bytesHeld() const { return buffer_.capacity(); }

 private:
  // Reads the next piece; false at the stream's end or on failure.
  bool readMore();

  ByteReader& source_;
  Sizes sizes_;
  std::string buffer_;     // the bytes from the chunk's start (or, before
                           // the first molecule, from some bytes back)
  bool started_ = false;   // buffer_ begins with the chunk's marker line
  bool startsLine_ = true; // buffer_'s first byte begins a line
  std::size_t searchFrom_ = 0;
  std::int64_t molecules_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool sawBytes_ = false;
};

}  // namespace tabrix
