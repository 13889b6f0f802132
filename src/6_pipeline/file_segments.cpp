#include "file_segments.h"

#include <algorithm>

#include "auxfile/line_text.h"
#include "auxfile/marker_lines.h"
#include "system/file_reading.h"

namespace tabrix {
namespace {

// Appends the input's bytes from to to (offsets within the input) to buffer.
bool readInto(const FileSegments& file, std::uint64_t from, std::uint64_t to, std::string& buffer,
              ReadFailure& failure) {
  const std::size_t had = buffer.size();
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

}  // namespace

bool convertSegment(const FileSegments& file, std::uint64_t segment, BlockRows& rows,
                    std::string& buffer, ReadFailure& failure) {
  const std::uint64_t begin = segment * file.segmentBytes;
  const std::uint64_t end = std::min(file.size, begin + file.segmentBytes);
  // The byte before the segment tells whether a line starts at its first;
  // the bytes after it whether a line that starts in it is a marker line.
  const std::uint64_t viewStart = begin == 0 ? 0 : begin - 1;
  std::uint64_t viewEnd = std::min<std::uint64_t>(file.size, end + kLineWidth + 2);
  buffer.clear();
  if (!readInto(file, viewStart, viewEnd, buffer, failure)) return false;
  const std::size_t from = begin == 0 ? 0 : 1;
  bool ends = viewEnd == file.size;
  MarkerLineSearch found = findMarkerLine(buffer, from, from, begin == 0, ends);
  if (!found.found || viewStart + found.start >= end) return true;  // no block begins here

  const std::size_t first = found.start;
  std::int64_t molecules = 1;
  std::size_t searchFrom = found.resume;
  for (;;) {
    found = findMarkerLine(buffer, first + 1, searchFrom, false, ends);
    if (found.found && viewStart + found.start < end) {
      ++molecules;
      searchFrom = found.resume;
      continue;
    }
    if (found.found) {
      // The marker line of the next segment's first block closes the last
      // block: its lookups see it as their last line.
      std::size_t lineBytes = 0;
      while ((lineBytes = markerLineBytes(std::string_view(buffer).substr(found.start), ends)) == 0) {
        const std::uint64_t more = std::min<std::uint64_t>(file.size, viewEnd + kLineWidth + 2);
        if (!readInto(file, viewEnd, more, buffer, failure)) return false;
        viewEnd = more;
        ends = viewEnd == file.size;
      }
      rows.addBlocks(std::string_view(buffer).substr(first, found.start + lineBytes - first),
                     molecules);
      return true;
    }
    if (ends) {
      rows.addBlocks(std::string_view(buffer).substr(first), -1);
      return true;
    }
    // The last block goes on past the bytes read: read on, twice as much
    // each time, so that a large block costs a copy of each byte at most
    // once on average.
    searchFrom = found.resume;
    const std::uint64_t more =
        std::min<std::uint64_t>(file.size, viewEnd + std::max<std::uint64_t>(viewEnd - viewStart,
                                                                            file.segmentBytes));
    if (!readInto(file, viewEnd, more, buffer, failure)) return false;
    viewEnd = more;
    ends = viewEnd == file.size;
  }
}

}  // namespace tabrix
