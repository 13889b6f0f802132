#include "stream_input.h"

#include <utility>

#include "input_messages.h"
#include "system/byte_reader.h"

namespace tabrix {
namespace {

// The memory of a stream's reads waiting for their split, at most, in
// reads of the whole size.
constexpr std::size_t kReadsAhead = 4;
// Reads of any size waiting for their split, at most: an archive of small
// aux files gives a start, the bytes and an end of each. Half as many are
// worth another thread's split, while this one reads on.
constexpr std::size_t kReadsQueued = 64;
// A read of fewer bytes keeps them in memory of their size, its buffer
// serving the next read.
constexpr std::size_t kSmallRead = std::size_t{64} << 10;
// Buffers of chunks converted kept for the next chunks, at most: about
// the chunks that wait for their conversion on many threads.
constexpr std::size_t kChunksKept = 32;
// A stream that gives no byte for this long (in milliseconds) is taken to
// pause.
constexpr int kPause = 10;
// A chunk smaller than this is gathered with the steps around it; what is
// gathered is given once it holds this many bytes or steps, or when the
// split ends with no read sure to follow soon.
constexpr std::size_t kSmallChunk = std::size_t{64} << 10;
constexpr std::size_t kGatheredBytes = std::size_t{256} << 10;
constexpr std::size_t kGatheredSteps = 64;

}  // namespace

StreamInput::StreamInput(std::size_t index, std::string name, InputSource source,
                         const Settings& settings, BudgetCharge charge)
    : index_(index), settings_(settings),
      reader_(std::move(source), std::move(name), settings.readBytes) {
  // Made room for once: the reads go back and forth without allocating.
  beingSplit_.reserve(kReadsQueued);
  gathered_.reserve(kGatheredSteps);
  const MutexLock lock(mutex_);
  reads_.reserve(kReadsQueued);
  spareBytes_.reserve(kReadsAhead);
  spareChunks_.reserve(kChunksKept);
  charge_ = std::move(charge);
}

bool StreamInput::readWanted(std::uint64_t chunksAhead) const {
  const MutexLock lock(mutex_);
  return readWantedLocked(chunksAhead);
}

bool StreamInput::readWantedLocked(std::uint64_t chunksAhead) const {
  return !reading_ && !readerDone_ && !failed_ && !splitWhole_ &&
         memoryUnsplit_ < kReadsAhead * settings_.readBytes && reads_.size() < kReadsQueued &&
         chunksWaiting_ < chunksAhead;
}

bool StreamInput::splitWanted(bool eager) const {
  const MutexLock lock(mutex_);
  return splitWantedLocked(eager);
}

bool StreamInput::splitWantedLocked(bool eager) const {
  if (splitting_ || failed_ || (reads_.empty() && !splitWhole_)) return false;
  // Another thread is woken to split only for a backlog worth it: the
  // reads of small aux files are split by the thread that read them.
  return eager || bytesUnsplit_ >= settings_.readBytes / 2 ||
         memoryUnsplit_ >= kReadsAhead * settings_.readBytes || reads_.size() >= kReadsQueued / 2 ||
         readerDone_ || splitWhole_;
}

bool StreamInput::small() const {
  const MutexLock lock(mutex_);
  return bytesGiven_ < settings_.readBytes;
}

void StreamInput::startRead() {
  const MutexLock lock(mutex_);
  reading_ = true;
}

bool StreamInput::startReadIfWanted(std::uint64_t chunksAhead) {
  const MutexLock lock(mutex_);
  if (!readWantedLocked(chunksAhead)) return false;
  reading_ = true;
  return true;
}

bool StreamInput::startSplitIfWanted(bool eager) {
  const MutexLock lock(mutex_);
  if (!splitWantedLocked(eager)) return false;
  splitting_ = true;
  return true;
}

std::uint64_t StreamInput::numberSteps(std::uint64_t count) {
  const MutexLock lock(mutex_);
  const std::uint64_t first = nextStep_;
  nextStep_ += count;
  return first;
}

void StreamInput::chunkWaits() {
  const MutexLock lock(mutex_);
  ++chunksWaiting_;
}

void StreamInput::chunkEnded() {
  const MutexLock lock(mutex_);
  --chunksWaiting_;
}

void StreamInput::fail() {
  const MutexLock lock(mutex_);
  failed_ = true;
  reads_.clear();
  bytesUnsplit_ = 0;
  memoryUnsplit_ = 0;
}

void StreamInput::readFailed() {
  {
    const MutexLock lock(mutex_);
    reading_ = false;
  }
  fail();
}

void StreamInput::splitFailed() {
  beingSplit_.clear();
  {
    const MutexLock lock(mutex_);
    splitting_ = false;
  }
  fail();
}

bool StreamInput::done() const {
  const MutexLock lock(mutex_);
  return (readerDone_ || failed_) && reads_.empty() && !reading_ && !splitting_;
}

void StreamInput::releaseMemory() {
  const MutexLock lock(mutex_);
  charge_.release();
  memberCharge_.release();
  splitCharge_.release();
}

std::uint64_t StreamInput::read(MemoryBudget& budget, bool& changed, std::uint64_t chunksAhead,
                                bool& readOn, bool& splitOffered) {
  readOn = false;
  splitOffered = false;
  // Before a read that would wait, what was read is split whole.
  if (settings_.mayWait && !pauseSeen_ && readWouldWait(settings_.descriptor, kPause)) {
    const MutexLock lock(mutex_);
    reading_ = false;
    pauseSeen_ = true;
    splitWhole_ = true;
    return 0;
  }
  std::string spare = std::move(readSpare_);
  if (spare.empty()) {
    const MutexLock lock(mutex_);
    if (!spareBytes_.empty()) {
      spare = std::move(spareBytes_.back());
      spareBytes_.pop_back();
    }
  }
  changed = true;
  StreamReader::Read read = reader_.next(spare);
  if (read.kind == StreamReader::Read::Kind::Bytes && read.size < kSmallRead) {
    std::string bytes(read.bytes, 0, read.size);
    spare = std::exchange(read.bytes, std::move(bytes));
  }
  // The buffer serves the next read on this thread.
  readSpare_ = std::move(spare);
  const std::uint64_t fileBytes = reader_.fileBytesRead();
  const std::uint64_t taken = fileBytes - bytesCounted_;
  if (taken > 0) pauseSeen_ = false;
  bytesCounted_ = fileBytes;
  const MutexLock lock(mutex_);
  reading_ = false;
  if (failed_) return taken;
  const bool splitWanted = splitWantedLocked(false);
  // An archive member's decompressor holds its memory until the member ends.
  if (read.kind == StreamReader::Read::Kind::UnitStart) {
    memberCharge_ = BudgetCharge(budget, read.memory);
  } else if (read.kind == StreamReader::Read::Kind::End) {
    memberCharge_.release();
  }
  if (read.kind == StreamReader::Read::Kind::Done) {
    readerDone_ = true;
    return taken;
  }
  if (read.kind == StreamReader::Read::Kind::End &&
      read.end->kind == OutputStep::Kind::InputEnd) {
    readerDone_ = true;
  }
  bytesUnsplit_ += read.size;
  memoryUnsplit_ += read.bytes.capacity();
  bytesGiven_ += read.size;
  reads_.push_back(std::move(read));
  readOn = chunksAhead > 0 && bytesGiven_ >= settings_.readBytes && readWantedLocked(chunksAhead);
  reading_ = readOn;
  // A thread that does not read on splits what it read itself.
  splitOffered = readOn && !splitWanted && splitWantedLocked(false);
  return taken;
}

void StreamInput::split(SplitOutput& out, MemoryBudget& budget, bool& changed) {
  std::string spare;
  bool whole = false;
  bool small = false;
  {
    const MutexLock lock(mutex_);
    beingSplit_.swap(reads_);
    bytesUnsplit_ = 0;
    memoryUnsplit_ = 0;
    whole = std::exchange(splitWhole_, false);
    small = bytesGiven_ < settings_.readBytes;
  }
  changed = true;
  // The steps gathered are given when no read is sure to follow soon: the
  // stream ends, pauses or gave all it has in one read.
  bool last = whole || small;
  for (StreamReader::Read& read : beingSplit_) {
    if (read.kind == StreamReader::Read::Kind::Done ||
        (read.kind == StreamReader::Read::Kind::End &&
         read.end->kind == OutputStep::Kind::InputEnd)) {
      last = true;
    }
    switch (read.kind) {
      case StreamReader::Read::Kind::UnitStart:
        splitter_.emplace(settings_.chunkBytes, settings_.largeBlockBytes);
        label_ = std::move(read.label);
        member_ = read.member;
        break;
      case StreamReader::Read::Kind::Bytes: {
        if (unjoined_) break;
        splitter_->give(std::string_view(read.bytes).substr(0, read.size));
        splitChunks(out, spare);
        if (read.converted) takeConverted(out, std::move(read.converted), spare);
        if (read.bytes.size() < settings_.readBytes) break;  // a small read's own
        const MutexLock lock(mutex_);
        if (spareBytes_.size() < kReadsAhead) spareBytes_.push_back(std::move(read.bytes));
        break;
      }
      case StreamReader::Read::Kind::End:
        splitEnd(out, read, spare);
        break;
      case StreamReader::Read::Kind::Done:
        break;
    }
  }
  beingSplit_.clear();
  if (whole && splitter_) {
    takeChunkMemory(spare);
    if (StreamChunk chunk; splitter_->splitWholeBlocks(chunk, spare)) give(out, std::move(chunk));
  }
  if (last) giveGathered(out);
  const std::size_t held = (splitter_ ? splitter_->bytesHeld() : 0) + gatheredBytes_;
  const MutexLock lock(mutex_);
  if (spare.capacity() > 0 && spareChunks_.size() < kChunksKept) {
    spareChunks_.push_back(std::move(spare));
  }
  splitCharge_ = BudgetCharge(budget, held);
  splitting_ = false;
}

void StreamInput::keepChunkMemory(std::string text) {
  text.clear();
  const MutexLock lock(mutex_);
  if (spareChunks_.size() < kChunksKept) spareChunks_.push_back(std::move(text));
}

void StreamInput::takeChunkMemory(std::string& spare) {
  if (spare.capacity() >= settings_.chunkBytes) return;
  const MutexLock lock(mutex_);
  if (!spareChunks_.empty()) {
    spare = std::move(spareChunks_.back());
    spareChunks_.pop_back();
  }
}

void StreamInput::splitChunks(SplitOutput& out, std::string& spare) {
  StreamChunk chunk;
  for (;;) {
    takeChunkMemory(spare);
    if (splitter_->next(chunk, spare) != StreamSplitter::Next::Chunk) break;
    give(out, std::move(chunk));
  }
}

void StreamInput::takeConverted(SplitOutput& out,
                                std::unique_ptr<UnitConversion::Converted> converted,
                                std::string& spare) {
  takeChunkMemory(spare);
  const std::size_t markerLine = converted->markerLine;
  StreamChunk before;
  StreamChunk blocks;
  bool hasBefore = false;
  if (!splitter_->takeConverted(markerLine, std::move(converted), before, hasBefore, blocks, spare)) {
    // Never so, for the bytes before the blocks end with a whole marker
    // line; were it so, the aux file would fail here rather than give a
    // table without them.
    if (StreamChunk whole; splitter_->endWithFailure(whole, spare)) give(out, std::move(whole));
    unjoined_ = true;
    return;
  }
  if (hasBefore) give(out, std::move(before));
  give(out, std::move(blocks));
}

void StreamInput::give(SplitOutput& out, StreamChunk chunk) {
  if (chunk.spilled || chunk.text.size() >= kSmallChunk) {
    giveGathered(out);
    out.chunk(std::move(chunk), label_, member_);
    return;
  }
  const std::size_t bytes = chunk.converted ? chunk.converted->memory() : chunk.text.capacity();
  gather({.chunk = std::move(chunk), .label = label_, .member = member_, .end = nullptr});
  gatheredBytes_ += bytes;
  if (gatheredBytes_ >= kGatheredBytes || gathered_.size() >= kGatheredSteps) giveGathered(out);
}

void StreamInput::gather(SplitStep step) {
  if (gathered_.capacity() == 0) gathered_.reserve(kGatheredSteps);
  gathered_.push_back(std::move(step));
}

void StreamInput::giveGathered(SplitOutput& out) {
  if (gathered_.empty()) return;
  out.gathered(gathered_, gatheredBytes_);
  gathered_.clear();
  gatheredBytes_ = 0;
}

void StreamInput::splitEnd(SplitOutput& out, StreamReader::Read& read, std::string& spare) {
  if (std::exchange(unjoined_, false) && read.end->failure.empty()) {
    read.end->failure = inputFailureMessage(
        label_, {ReadFailure::Kind::Corrupt, 0, "its decoded parts do not join"});
  }
  if (splitter_) {
    if (read.end->failure.empty()) {
      splitter_->end();
      splitChunks(out, spare);
    } else {
      // A read or a decompressor failed inside a block: what it read of
      // that block gives no row.
      takeChunkMemory(spare);
      if (StreamChunk whole; splitter_->endWithFailure(whole, spare)) give(out, std::move(whole));
    }
    splitter_.reset();
  }
  read.end->input = index_;
  gather({.chunk = {}, .label = {}, .member = false, .end = std::move(read.end)});
  if (gathered_.size() >= kGatheredSteps) giveGathered(out);
}

}  // namespace tabrix
