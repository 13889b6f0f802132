#include "stream_splitter.h"

#include <algorithm>
#include <utility>

#include "auxfile/line_text.h"
#include "auxfile/marker_lines.h"

namespace tabrix {

void StreamSplitter::give(std::string_view bytes) {
  if (spilled_ && !spilled_->complete()) return spill(bytes);
  // Doubling the room for a block larger than the buffer costs a copy of
  // each byte at most once on average.
  if (buffer_.capacity() - buffer_.size() < bytes.size()) {
    buffer_.reserve(std::max(buffer_.size() + bytes.size(), 2 * buffer_.capacity()));
  }
  buffer_.append(bytes);
}

void StreamSplitter::spill(std::string_view bytes) {
  const std::size_t took = spilled_->take(bytes);
  if (spilled_->complete()) restartAfterSpilled(bytes.substr(took));
}

void StreamSplitter::restartAfterSpilled(std::string_view untaken) {
  // A temporary file that could not be read back fails the block, and
  // with it the aux file: what follows is split all the same, and taken
  // back with it.
  std::string rest;
  spilled_->takenAfterTheBlock(rest);
  rest.append(untaken);
  buffer_ = std::move(rest);
  searchFrom_ = 0;
  lastStart_ = 0;
  molecules_ = 1;
}

void StreamSplitter::takeSpilled(StreamChunk& chunk) {
  chunk.text.clear();
  chunk.spilled = std::move(spilled_);
  chunk.runLineBefore = std::exchange(runLineBefore_, RunLine::None);
}

StreamSplitter::Next StreamSplitter::nextSpilled(StreamChunk& chunk) {
  if (!spilled_->complete()) {
    if (!ended_) return Next::NeedMore;
    spilled_->takeEnd();
    if (spilled_->complete()) {
      // The stream's last line, without its line feed, is the next
      // block's marker line: that block is split on its own, the last.
      restartAfterSpilled({});
    } else {
      // The stream ended inside the block: it is the stream's last.
      chunk.last = true;
      done_ = true;
    }
  }
  takeSpilled(chunk);
  return Next::Chunk;
}

bool StreamSplitter::startFirstBlock() {
  const MarkerLineSearch found =
      findMarkerLine(buffer_, 0, searchFrom_, startsLine_, ended_, RunLines::Noted);
  if (found.runLine != RunLine::None) runLineBefore_ = found.runLine;
  if (found.found) {
    buffer_.erase(0, found.start);
    started_ = true;
    searchFrom_ = found.resume - found.start;
    molecules_ = 1;
    return true;
  }
  // What precedes the first molecule is let go, but for the bytes a marker
  // line found later may start in.
  const std::size_t keep = found.resume > kLineWidth ? found.resume - kLineWidth : 0;
  if (keep > 0) {
    startsLine_ = buffer_[keep - 1] == '\n';
    buffer_.erase(0, keep);
  }
  searchFrom_ = found.resume - keep;
  return false;
}

StreamSplitter::Next StreamSplitter::next(StreamChunk& chunk, std::string& spare) {
  chunk.last = false;
  chunk.spilled.reset();
  if (done_) return Next::End;
  for (;;) {
    if (spilled_) return nextSpilled(chunk);
    if (!started_ && !startFirstBlock()) {
      if (!ended_) return Next::NeedMore;
      done_ = true;
      return Next::End;
    }
    const MarkerLineSearch found = findMarkerLine(buffer_, lastStart_ + 1, searchFrom_, true, ended_);
    if (found.found) {
      if (found.start < chunkBytes_) {
        ++molecules_;
        lastStart_ = found.start;
        searchFrom_ = found.resume;
        continue;
      }
      // The chunk ends before this marker line, and holds it as the last
      // line its last block's lookups see.
      const std::size_t lineBytes =
          markerLineBytes(std::string_view(buffer_).substr(found.start), ended_);
      if (lineBytes == 0) return Next::NeedMore;
      spare.assign(buffer_, found.start, std::string::npos);
      buffer_.resize(found.start + lineBytes);
      chunk.text = std::move(buffer_);
      chunk.runLineBefore = std::exchange(runLineBefore_, RunLine::None);
      buffer_ = std::move(spare);
      spare = {};
      molecules_ = 1;
      lastStart_ = 0;
      searchFrom_ = found.resume - found.start;
      return Next::Chunk;
    }
    searchFrom_ = found.resume;
    if (!ended_) {
      // The last block outgrew what is held in memory: the blocks before it
      // go as a chunk, and it goes on in a temporary file (or, where none
      // can be made, stays in memory).
      if (buffer_.size() - lastStart_ <= largeBlockBytes_) return Next::NeedMore;
      if (lastStart_ > 0) return splitWholeBlocks(chunk, spare) ? Next::Chunk : Next::NeedMore;
      spilled_ = SpilledBlock::begin();
      if (!spilled_) return Next::NeedMore;
      const std::string held = std::exchange(buffer_, {});
      spill(held);
      continue;
    }
    chunk.text = std::move(buffer_);
    chunk.last = true;
    chunk.runLineBefore = std::exchange(runLineBefore_, RunLine::None);
    buffer_ = {};
    done_ = true;
    return Next::Chunk;
  }
}

bool StreamSplitter::endWithFailure(StreamChunk& chunk, std::string& spare) {
  // A spilled block is whole once complete; else it gives no row.
  const bool spilledWhole = spilled_ && spilled_->complete();
  if (spilledWhole) takeSpilled(chunk);
  spilled_.reset();
  const bool whole = spilledWhole || splitWholeBlocks(chunk, spare);
  buffer_ = {};
  ended_ = true;
  done_ = true;
  return whole;
}

bool StreamSplitter::takeConverted(std::size_t markerLine,
                                   std::unique_ptr<UnitConversion::Converted> converted,
                                   StreamChunk& before, bool& hasBefore, StreamChunk& blocks,
                                   std::string& spare) {
  hasBefore = false;
  if (done_ || !started_ || spilled_ || markerLine == 0 || buffer_.size() < markerLine ||
      lastStart_ != buffer_.size() - markerLine) {
    return false;
  }
  hasBefore = splitWholeBlocks(before, spare);
  // The converted blocks' first marker line opens no block here: the next
  // bytes begin with the one that closes them.
  buffer_.clear();
  searchFrom_ = 0;
  lastStart_ = 0;
  molecules_ = 1;
  blocks.text.clear();
  blocks.last = false;
  blocks.spilled.reset();
  blocks.converted = std::move(converted);
  blocks.runLineBefore = std::exchange(runLineBefore_, RunLine::None);
  return true;
}

bool StreamSplitter::splitWholeBlocks(StreamChunk& chunk, std::string& spare) {
  chunk.last = false;
  chunk.spilled.reset();
  if (done_ || !started_ || molecules_ < 2 || spilled_) return false;
  // The open block's marker line was found whole, so it ends here.
  const std::size_t lineBytes =
      markerLineBytes(std::string_view(buffer_).substr(lastStart_), ended_);
  if (lineBytes == 0) return false;
  spare.assign(buffer_, lastStart_, std::string::npos);
  buffer_.resize(lastStart_ + lineBytes);
  chunk.text = std::move(buffer_);
  chunk.runLineBefore = std::exchange(runLineBefore_, RunLine::None);
  buffer_ = std::move(spare);
  spare = {};
  molecules_ = 1;
  searchFrom_ -= lastStart_;
  lastStart_ = 0;
  return true;
}

}  // namespace tabrix
