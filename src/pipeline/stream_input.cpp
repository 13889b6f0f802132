#include "stream_input.h"

#include <utility>

#include "system/byte_reader.h"

namespace tabrix {
namespace {

// Reads of a stream waiting for their split, at most.
constexpr std::size_t kReadsAhead = 4;
// Buffers of chunks converted kept for the next chunks, at most: about
// the chunks that wait for their conversion on many threads.
constexpr std::size_t kChunksKept = 32;
// A stream that gives no byte for this long (in milliseconds) is taken to
// pause.
constexpr int kPause = 10;

}  // namespace

StreamInput::StreamInput(std::size_t index, std::string name, InputSource source,
                         const Settings& settings, BudgetCharge charge)
    : index_(index), settings_(settings),
      reader_(std::move(source), std::move(name), settings.readBytes) {
  // Made room for once: the reads go back and forth without allocating.
  beingSplit_.reserve(kReadsAhead);
  const MutexLock lock(mutex_);
  reads_.reserve(kReadsAhead);
  spareBytes_.reserve(kReadsAhead);
  spareChunks_.reserve(kChunksKept);
  charge_ = std::move(charge);
}

bool StreamInput::readWanted(std::uint64_t chunksAhead) const {
  const MutexLock lock(mutex_);
  return readWantedLocked(chunksAhead);
}

bool StreamInput::readWantedLocked(std::uint64_t chunksAhead) const {
  return !reading_ && !readerDone_ && !failed_ && !splitWhole_ && reads_.size() < kReadsAhead &&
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
  return eager || bytesUnsplit_ >= settings_.readBytes / 2 || reads_.size() >= kReadsAhead ||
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

std::uint64_t StreamInput::numberStep() {
  const MutexLock lock(mutex_);
  return nextStep_++;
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

std::uint64_t StreamInput::read(MemoryBudget& budget, bool& changed) {
  // Before a read that would wait, what was read is split whole.
  if (settings_.mayWait && !pauseSeen_ && readWouldWait(settings_.descriptor, kPause)) {
    const MutexLock lock(mutex_);
    reading_ = false;
    pauseSeen_ = true;
    splitWhole_ = true;
    return 0;
  }
  std::string spare;
  {
    const MutexLock lock(mutex_);
    if (!spareBytes_.empty()) {
      spare = std::move(spareBytes_.back());
      spareBytes_.pop_back();
    }
  }
  changed = true;
  StreamReader::Read read = reader_.next(spare);
  const std::uint64_t fileBytes = reader_.fileBytesRead();
  const std::uint64_t taken = fileBytes - bytesCounted_;
  if (taken > 0) pauseSeen_ = false;
  bytesCounted_ = fileBytes;
  const MutexLock lock(mutex_);
  reading_ = false;
  if (failed_) return taken;
  if (!spare.empty() && spareBytes_.size() < kReadsAhead) spareBytes_.push_back(std::move(spare));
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
  bytesGiven_ += read.size;
  reads_.push_back(std::move(read));
  return taken;
}

void StreamInput::split(SplitOutput& out, MemoryBudget& budget, bool& changed) {
  std::string spare;
  bool whole = false;
  {
    const MutexLock lock(mutex_);
    beingSplit_.swap(reads_);
    bytesUnsplit_ = 0;
    whole = std::exchange(splitWhole_, false);
  }
  changed = true;
  for (StreamReader::Read& read : beingSplit_) {
    switch (read.kind) {
      case StreamReader::Read::Kind::UnitStart:
        splitter_.emplace(settings_.chunkBytes, settings_.largeBlockBytes);
        label_ = std::move(read.label);
        member_ = read.member;
        break;
      case StreamReader::Read::Kind::Bytes: {
        splitter_->give(std::string_view(read.bytes).substr(0, read.size));
        splitChunks(out, spare);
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
    if (StreamChunk chunk; splitter_->splitWholeBlocks(chunk, spare)) {
      out.chunk(std::move(chunk), label_, member_);
    }
  }
  const std::size_t held = splitter_ ? splitter_->bytesHeld() : 0;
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
    out.chunk(std::move(chunk), label_, member_);
  }
}

void StreamInput::splitEnd(SplitOutput& out, StreamReader::Read& read, std::string& spare) {
  if (splitter_) {
    if (read.end->failure.empty()) {
      splitter_->end();
      splitChunks(out, spare);
    } else {
      // A read or a decompressor failed inside a block: what it read of
      // that block gives no row.
      takeChunkMemory(spare);
      if (StreamChunk whole; splitter_->endWithFailure(whole, spare)) {
        out.chunk(std::move(whole), label_, member_);
      }
    }
    splitter_.reset();
  }
  read.end->input = index_;
  out.end(std::move(read.end));
}

}  // namespace tabrix
