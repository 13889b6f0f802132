// A regular file converted in segments, each on whichever thread is free:
// a segment's job is every molecule block whose marker line starts in it,
// read by offset, so that many threads read one file at once and none
// waits for another. A block is read whole into memory unless it is too
// large, when its key lines are kept as its bytes pass by and the value
// lines of its arrays are read again from the file; the threads of the
// segments inside it take their parts of it meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "block_parts.h"
#include "block_rows.h"
#include "system/byte_reader.h"
#include "system/file_handle.h"

namespace tabrix {

struct FileSegments {
  const FileHandle& file;
  std::uint64_t start = 0;  // where the input's bytes begin in the file
  std::uint64_t size = 0;   // how many there are
  std::size_t segmentBytes = 0;
  std::size_t largeBlockBytes = 0;
  // Where the threads of segments inside a large block leave their parts of
  // it for the block's thread; none for a file read by one thread.
  BlockParts* parts = nullptr;

  std::uint64_t count() const { return size == 0 ? 0 : (size - 1) / segmentBytes + 1; }
};

// What became of a segment.
enum class SegmentEnd {
  Converted,
  Failed,  // the file could not be read: failure tells why
  // Converted aside by a large block's thread, and a large block begins in
  // it: nothing was added, and the segment is left to a task of its own,
  // whose thread the others help with the block.
  LeftToItsTask,
};

// Adds the rows of the blocks that begin in the segment; buffer is the
// calling thread's own memory for the bytes, kept from one segment to the
// next. A file that ends before the size it had is one that changed while
// it was read. A large block's thread converts segments aside, if it may,
// rather than wait for the threads that take parts of the block (see
// BlockParts::take); convertedAside tells that this is such a segment.
SegmentEnd convertSegment(const FileSegments& file, std::uint64_t segment, BlockRows& rows,
                          std::string& buffer, ReadFailure& failure, const SegmentAside& aside,
                          bool convertedAside);

}  // namespace tabrix
