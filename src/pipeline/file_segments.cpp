#include "file_segments.h"

#include <algorithm>
#include <optional>

#include "analysis/molecule_keys.h"
#include "auxfile/large_block.h"
#include "auxfile/line_text.h"
#include "auxfile/marker_lines.h"
#include "system/file_reading.h"

namespace tabrix {
namespace {

// The input's bytes read again by offset, for the value lines of a block
// too large to hold; a failed read is kept for the input's message.
class FileBytes : public BlockBytes {
 public:
  explicit FileBytes(const FileSegments& file) : file_(file) {}
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) const override {
    if (offset >= file_.size) return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, file_.size - offset));
    int error = 0;
    const std::int64_t got = readAt(file_.file, file_.start + offset, buffer, wanted, error);
    if (got < 0) {
      failure_ = {ReadFailure::Kind::Read, error, {}};
      return 0;
    }
    if (static_cast<std::size_t>(got) < wanted) failure_ = {ReadFailure::Kind::Changed, 0, {}};
    return static_cast<std::size_t>(got);
  }
  const ReadFailure& failure() const { return failure_; }

 private:
  const FileSegments& file_;
  mutable ReadFailure failure_;
};

// Reads the input's bytes from to to (offsets within the input) into
// buffer from its byte at on, the buffer ending after them. What the buffer
// held there is read over, not cleared first: clearing a megabyte before
// each read cost a twentieth of the time of a large block.
bool readInto(const FileSegments& file, std::uint64_t from, std::uint64_t to, std::string& buffer,
              std::size_t at, ReadFailure& failure) {
  const std::size_t had = at;
  const auto wanted = static_cast<std::size_t>(to - from);
  buffer.resize(had + wanted);
  int error = 0;
  const std::int64_t got = readAt(file.file, file.start + from, buffer.data() + had, wanted, error);
  if (got < 0) {
    buffer.resize(had);
    failure = {ReadFailure::Kind::Read, error, {}};
    return false;
  }
  buffer.resize(had + static_cast<std::size_t>(got));
  if (static_cast<std::size_t>(got) < wanted) {
    failure = {ReadFailure::Kind::Changed, 0, {}};  // shortened while it was read
    return false;
  }
  return true;
}

// A segment's part of a large block begun before it, given to the block's
// thread when it is wanted; what was begun is ended however the segment
// ends.
class PartOffer {
 public:
  PartOffer(BlockParts* parts, std::uint64_t segment)
      : parts_(parts), segment_(segment), wanted_(parts != nullptr && parts->begin(segment)) {}
  ~PartOffer() {
    if (wanted_) parts_->offer(segment_, nullptr);
  }
  PartOffer(const PartOffer&) = delete;
  PartOffer& operator=(const PartOffer&) = delete;
  bool wanted() const { return wanted_; }
  void give(LargeBlock& part) {
    wanted_ = false;
    parts_->offer(segment_, &part);
  }

 private:
  BlockParts* parts_;
  std::uint64_t segment_;
  bool wanted_;
};

// A large block's parts are taken while it is open.
class OpenBlock {
 public:
  OpenBlock(BlockParts* parts, std::uint64_t segment) : parts_(parts), segment_(segment) {
    if (parts_ != nullptr) parts_->openBlock(segment_);
  }
  ~OpenBlock() {
    if (parts_ != nullptr) parts_->closeBlock(segment_);
  }
  OpenBlock(const OpenBlock&) = delete;
  OpenBlock& operator=(const OpenBlock&) = delete;

 private:
  BlockParts* parts_;
  std::uint64_t segment_;
};

// The bytes read past a segment where a block begins (at most another
// segment): its last block goes on past it, and the blocks of most
// calculations end within them.
constexpr std::uint64_t kReadOn = std::uint64_t{64} << 10;

std::uint64_t segmentOf(const FileSegments& file, std::uint64_t offset) {
  return offset / file.segmentBytes;
}

// The blocks before the last one are converted where they stand; the last
// one, too large to hold, is taken segment by segment, from the parts the
// segments' threads took or from the file.
bool convertLargeBlock(const FileSegments& file, std::uint64_t segment, std::uint64_t viewStart,
                       std::size_t first, std::size_t last, BlockRows& rows, std::string& buffer,
                       ReadFailure& failure, const SegmentAside& aside) {
  if (last > first) {
    const std::size_t lineBytes = markerLineBytes(std::string_view(buffer).substr(last), true);
    rows.addBlocks(std::string_view(buffer).substr(first, last + lineBytes - first), true);
  }
  LargeBlock block(viewStart + last, moleculeKeySet());
  const OpenBlock open(file.parts, segment);
  const std::uint64_t end = std::min(file.size, (segment + 1) * file.segmentBytes);
  block.take(std::string_view(buffer).substr(last, static_cast<std::size_t>(end - viewStart) - last));
  for (std::uint64_t next = segment + 1; !block.complete() && next < file.count(); ++next) {
    if (file.parts != nullptr) {
      if (const std::optional<LargeBlock> part = file.parts->take(next, aside)) {
        block.takePart(*part);
        continue;
      }
    }
    const std::uint64_t from = next * file.segmentBytes;
    if (!readInto(file, from, std::min(file.size, from + file.segmentBytes), buffer, 0, failure)) {
      return false;
    }
    block.take(buffer);
  }
  if (!block.complete()) block.takeEnd();
  // The segments after this one up to the one where the next block begins
  // hold no block of their own.
  if (file.parts != nullptr) {
    const std::uint64_t next = block.complete() ? segmentOf(file, block.end()) : file.count();
    if (next > segment + 1) file.parts->passed(segment + 1, next - 1);
  }
  const FileBytes again(file);
  const AuxLineStore store = block.store(again);
  rows.addMolecule(store);
  if (again.failure().kind != ReadFailure::Kind::None) {
    failure = again.failure();
    return false;
  }
  return true;
}

// Reads the segment's bytes from viewStart to viewEnd: the byte before the
// segment tells whether a line starts at its first, the bytes after it
// whether a line that starts in it is a marker line. A segment inside a
// large block another thread takes gives that thread its part of it.
bool readSegment(const FileSegments& file, std::uint64_t segment, std::uint64_t viewStart,
                 std::uint64_t viewEnd, std::string& buffer, ReadFailure& failure) {
  PartOffer offer(file.parts, segment);
  if (!readInto(file, viewStart, viewEnd, buffer, 0, failure)) return false;
  if (offer.wanted()) {
    const std::uint64_t begin = segment * file.segmentBytes;
    const std::uint64_t end = std::min(file.size, begin + file.segmentBytes);
    LargeBlock part = LargeBlock::part(begin, begin == 0 || buffer[0] == '\n', moleculeKeySet());
    part.take(std::string_view(buffer).substr(begin == 0 ? 0 : 1, static_cast<std::size_t>(end - begin)));
    offer.give(part);
  }
  return true;
}

}  // namespace

SegmentEnd convertSegment(const FileSegments& file, std::uint64_t segment, BlockRows& rows,
                          std::string& buffer, ReadFailure& failure, const SegmentAside& aside,
                          bool convertedAside) {
  const std::uint64_t begin = segment * file.segmentBytes;
  const std::uint64_t end = std::min(file.size, begin + file.segmentBytes);
  if (file.parts != nullptr && file.parts->passedOver(segment)) return SegmentEnd::Converted;
  const std::uint64_t viewStart = begin == 0 ? 0 : begin - 1;
  // The bytes after the segment tell whether a line that starts in it is a
  // marker line.
  std::uint64_t viewEnd = std::min<std::uint64_t>(file.size, end + kLineWidth + 2);
  if (!readSegment(file, segment, viewStart, viewEnd, buffer, failure)) return SegmentEnd::Failed;
  const std::size_t from = begin == 0 ? 0 : 1;
  bool ends = viewEnd == file.size;
  MarkerLineSearch found = findMarkerLine(buffer, from, from, begin == 0, ends, RunLines::Noted);
  // The run lines before the first block: the file's own START OF KYRAL
  // PROGRAM line, when the segment is where the file's first block begins.
  rows.setRunLineBefore(found.runLine);
  // No block begins here.
  if (!found.found || viewStart + found.start >= end) return SegmentEnd::Converted;

  // A block begins here: the last one goes on past the segment, and most
  // often ends within the bytes read along.
  if (const std::uint64_t along = std::min<std::uint64_t>(
          file.size, end + std::min<std::uint64_t>(kReadOn, file.segmentBytes));
      along > viewEnd) {
    if (!readInto(file, viewEnd, along, buffer, buffer.size(), failure)) return SegmentEnd::Failed;
    viewEnd = along;
    ends = viewEnd == file.size;
  }
  const std::size_t first = found.start;
  const std::size_t firstResume = found.resume;
  const auto segmentEnd = static_cast<std::size_t>(end - viewStart);  // in the buffer
  // The marker line that closes the segment's last block is the first that
  // starts past the segment; indexing finds the blocks before it. Only a
  // last block that goes on past the bytes read needs its start, for its
  // size, and the blocks before it are then found one by one.
  std::optional<std::size_t> last;
  std::size_t searchFrom = std::max(firstResume, segmentEnd);
  for (;;) {
    found = findMarkerLine(buffer, last ? *last + 1 : std::max(first + 1, segmentEnd), searchFrom,
                           false, ends);
    if (found.found && viewStart + found.start < end) {
      last = found.start;
      searchFrom = found.resume;
      continue;
    }
    if (found.found) {
      // The marker line of the next segment's first block closes the last
      // block: its lookups see it as their last line.
      std::size_t lineBytes = 0;
      while ((lineBytes = markerLineBytes(std::string_view(buffer).substr(found.start), ends)) == 0) {
        const std::uint64_t more = std::min<std::uint64_t>(file.size, viewEnd + kLineWidth + 2);
        if (!readInto(file, viewEnd, more, buffer, buffer.size(), failure)) {
          return SegmentEnd::Failed;
        }
        viewEnd = more;
        ends = viewEnd == file.size;
      }
      rows.addBlocks(std::string_view(buffer).substr(first, found.start + lineBytes - first), true);
      // The segments up to that marker line hold no part of a large block.
      if (file.parts != nullptr) {
        file.parts->notWanted(segment + 1, segmentOf(file, viewStart + found.start));
      }
      return SegmentEnd::Converted;
    }
    if (ends) {
      rows.addBlocks(std::string_view(buffer).substr(first), false);
      if (file.parts != nullptr) file.parts->notWanted(segment + 1, file.count());
      return SegmentEnd::Converted;
    }
    searchFrom = found.resume;
    if (!last) {
      // The blocks that begin in the segment, all in the bytes read.
      last = first;
      for (MarkerLineSearch block = findMarkerLine(buffer, first + 1, firstResume, false, ends);
           block.found && viewStart + block.start < end;
           block = findMarkerLine(buffer, *last + 1, block.resume, false, ends)) {
        last = block.start;
      }
    }
    // The last block goes on past the bytes read: read on, twice as much
    // each time, so that a large block costs a copy of each byte at most
    // once on average; a block that would outgrow the memory of a thread is
    // taken segment by segment instead.
    const std::uint64_t more = std::min<std::uint64_t>(
        file.size, viewEnd + std::max<std::uint64_t>(viewEnd - viewStart, file.segmentBytes));
    if (more - viewStart - *last > file.largeBlockBytes) {
      if (convertedAside) return SegmentEnd::LeftToItsTask;
      return convertLargeBlock(file, segment, viewStart, first, *last, rows, buffer, failure, aside)
                 ? SegmentEnd::Converted
                 : SegmentEnd::Failed;
    }
    if (!readInto(file, viewEnd, more, buffer, buffer.size(), failure)) return SegmentEnd::Failed;
    viewEnd = more;
    ends = viewEnd == file.size;
  }
}

}  // namespace tabrix
