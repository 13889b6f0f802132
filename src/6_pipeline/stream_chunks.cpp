#include "stream_chunks.h"

#include <algorithm>

#include "auxfile/line_text.h"
#include "auxfile/marker_lines.h"

namespace tabrix {

bool StreamChunks::readMore() {
  if (ended_ || failed_) return false;
  const std::size_t had = buffer_.size();
  // Doubling the room for a block larger than the buffer costs a copy of
  // each byte at most once on average.
  if (buffer_.capacity() - had < sizes_.piece) {
    buffer_.reserve(std::max(had + sizes_.piece, 2 * buffer_.capacity()));
  }
  buffer_.resize(had + sizes_.piece);
  const std::int64_t got = source_.read(buffer_.data() + had, sizes_.piece);
  buffer_.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
  if (got > 0) {
    sawBytes_ = true;
    return true;
  }
  if (got < 0) {
    failed_ = true;
  } else {
    ended_ = true;
  }
  return false;
}

StreamChunks::Next StreamChunks::next(StreamChunk& chunk, std::string spare) {
  chunk.molecules = 0;
  chunk.last = false;
  for (;;) {
    if (!started_) {
      const MarkerLineSearch found = findMarkerLine(buffer_, 0, searchFrom_, startsLine_, ended_);
      if (found.found) {
        buffer_.erase(0, found.start);
        started_ = true;
        searchFrom_ = found.resume - found.start;
        molecules_ = 1;
        continue;
      }
      // What precedes the first molecule is let go, but for the bytes a
      // marker line found later may start in.
      const std::size_t keep = found.resume > kLineWidth ? found.resume - kLineWidth : 0;
      if (keep > 0) {
        startsLine_ = buffer_[keep - 1] == '\n';
        buffer_.erase(0, keep);
      }
      searchFrom_ = found.resume - keep;
      if (ended_) return Next::End;
      if (failed_ || !readMore()) {
        if (failed_) return Next::Failed;
        continue;  // the end: the last bytes are looked at once more
      }
      continue;
    }
    const MarkerLineSearch found = findMarkerLine(buffer_, 1, searchFrom_, true, ended_);
    if (found.found) {
      if (found.start < sizes_.chunk) {
        ++molecules_;
        searchFrom_ = found.resume;
        continue;
      }
      // The chunk is cut before this marker line, and holds it as the last
      // line its last block's lookups see.
      const std::size_t lineBytes =
          markerLineBytes(std::string_view(buffer_).substr(found.start), ended_);
      if (lineBytes == 0) {
        if (!readMore() && failed_) return Next::Failed;
        continue;
      }
      spare.assign(buffer_, found.start, std::string::npos);
      buffer_.resize(found.start + lineBytes);
      chunk.text = std::move(buffer_);
      chunk.molecules = molecules_;
      buffer_ = std::move(spare);
      molecules_ = 1;
      searchFrom_ = found.resume - found.start;
      return Next::Chunk;
    }
    searchFrom_ = found.resume;
    if (ended_) {
      chunk.text = std::move(buffer_);
      chunk.molecules = molecules_;
      chunk.last = true;
      buffer_.clear();
      started_ = false;
      molecules_ = 0;
      searchFrom_ = 0;
      return Next::Chunk;
    }
    if (!readMore() && failed_) return Next::Failed;
  }
}

}  // namespace tabrix
