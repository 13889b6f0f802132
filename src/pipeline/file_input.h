// A regular file being converted: its segments, given out in order to
// whichever thread is free, and the parts of its large blocks, which the
// threads of the segments inside them take for the block's thread. Which
// segments are given out and still running is kept under the input's own
// lock; converting a segment needs none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "block_parts.h"
#include "file_segments.h"
#include "input/input_source.h"
#include "output_step.h"
#include "table/column_table.h"
#include "table/table_format.h"
#include "thread_safety.h"

namespace tabrix {

class FileInput {
 public:
  // source: a regular file's, of at least one byte; name: the input as the
  // user named it.
  FileInput(std::size_t index, std::string_view name, InputSource source,
            std::size_t segmentBytes, std::size_t largeBlockBytes);
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  std::size_t index() const { return index_; }

  // The step that ends the input, which follows its last segment: known
  // as soon as the input is open.
  std::unique_ptr<OutputStep> endStep() const;

  // Whether a segment is left to give out.
  bool segmentToGive() const TABRIX_EXCLUDES(mutex_);
  // Gives out the next segment, if one is left: with awaited, only when it
  // is that one.
  std::optional<std::uint64_t> giveSegment(std::optional<std::uint64_t> awaited = std::nullopt)
      TABRIX_EXCLUDES(mutex_);
  // A segment given out ended, its step taken (or its failure told).
  void segmentEnded() TABRIX_EXCLUDES(mutex_);
  // The input failed: no segment is given out from now on.
  void fail() TABRIX_EXCLUDES(mutex_);
  // Every segment given out has ended, and none is left.
  bool done() const TABRIX_EXCLUDES(mutex_);

  // Converts a segment into the step of its rows, with buffer for its
  // bytes; null when the segment was converted aside (convertedAside) and
  // a large block begins in it, which is left to the segment's own task.
  // A large block's thread converts other segments aside, rather than wait
  // for the parts of its block.
  std::unique_ptr<OutputStep> convert(std::uint64_t segment, const RowSelection& selection,
                                      TableFormat format, std::string& buffer,
                                      const SegmentAside& aside, bool convertedAside) const;
  // The bytes of a segment, as the run's progress counts them.
  std::uint64_t segmentSize(std::uint64_t segment) const;

 private:
  const std::size_t index_;
  const std::string_view name_;
  const InputSource source_;
  // Taken by the threads of segments inside a large block; kept by the
  // block's thread.
  mutable BlockParts parts_;
  const FileSegments segments_;
  const std::uint64_t count_;
  mutable Mutex mutex_;
  std::uint64_t next_ TABRIX_GUARDED_BY(mutex_) = 0;
  std::uint64_t running_ TABRIX_GUARDED_BY(mutex_) = 0;
  bool failed_ TABRIX_GUARDED_BY(mutex_) = false;
};

}  // namespace tabrix
