#include "decompressors/parallel_units.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <exception>

namespace tabrix {
namespace {

// Compressed bytes read from the source at a time.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

}  // namespace

ParallelUnitDecompressor::ParallelUnitDecompressor(std::unique_ptr<ByteReader> source,
                                                   std::unique_ptr<UnitCodec> codec,
                                                   SequentialDecompressor sequential,
                                                   unsigned threads, std::size_t memory)
    : source_(std::move(source)),
      codec_(std::move(codec)),
      makeSequential_(std::move(sequential)),
      memory_(memory),
      largest_(memory / 4),
      progress_(source_.get()) {
  threads_.reserve(threads);
  for (unsigned worker = 0; worker < threads; ++worker) {
    // A thread the system does not start (too many processes, or no memory
    // for its state) leaves the others to decode; with none, the
    // one-thread decoder takes all. Nothing else here can fail once a
    // thread runs, so that no running thread is left unjoined.
    try {
      threads_.emplace_back([this, worker] { decodeUnits(worker); });
    } catch (const std::exception&) {
      break;
    }
  }
  if (threads_.empty()) {
    cutDone_ = true;
    sequentialFromHere_ = true;
  }
}

ParallelUnitDecompressor::~ParallelUnitDecompressor() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

const ReadFailure& ParallelUnitDecompressor::failure() const {
  return sequential_ != nullptr ? sequential_->failure() : failure_;
}

std::uint64_t ParallelUnitDecompressor::fileBytesRead() const { return progress_->fileBytesRead(); }

std::size_t ParallelUnitDecompressor::memory() const { return memory_; }

void ParallelUnitDecompressor::decodeUnits(unsigned worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto waiting = units_.end();
    work_.wait(lock, [&] {
      waiting = std::find_if(units_.begin(), units_.end(),
                             [](const Unit& unit) { return unit.state == Unit::State::Waiting; });
      return stopping_ || waiting != units_.end();
    });
    if (stopping_) return;
    // A unit is never taken from the queue while it is decoded, and the
    // queue grows at its end only: the reference stays good unlocked.
    Unit& unit = *waiting;
    unit.state = Unit::State::Decoding;
    lock.unlock();
    UnitCodec::Decoded decoded = UnitCodec::Decoded::Failed;
    ReadFailure failure;
    MappedBytes output;
    bool outOfMemory = false;
    try {
      decoded = codec_->decode(worker, std::string_view(unit.input.data(), unit.input.size()), largest_,
                               output, failure);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    if (decoded != UnitCodec::Decoded::Done) output = MappedBytes();
    lock.lock();
    // What the output holds: the room reserved beyond it takes addresses
    // only, never pages.
    held_ -= unit.reserved;
    held_ += output.size();
    unit.reserved = 0;
    unit.output = std::move(output);
    unit.failure = std::move(failure);
    unit.outOfMemory = outOfMemory;
    unit.state = decoded == UnitCodec::Decoded::Done       ? Unit::State::Done
                 : decoded == UnitCodec::Decoded::NotAlone ? Unit::State::NotAlone
                                                           : Unit::State::Failed;
    lock.unlock();
    done_.notify_all();
    lock.lock();
  }
}

void ParallelUnitDecompressor::fail(ReadFailure failure) {
  Unit failed;
  failed.state = Unit::State::Failed;
  failed.failure = std::move(failure);
  cutDone_ = true;
  const std::lock_guard lock(mutex_);
  units_.push_back(std::move(failed));
}

bool ParallelUnitDecompressor::readMore() {
  const std::size_t had = pending_.size();
  pending_.resize(had + kReadPiece);
  const std::int64_t got = source_->read(pending_.data() + had, kReadPiece);
  pending_.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
  if (got < 0) {
    fail(source_->failure());
    return false;
  }
  if (got == 0) sourceEnded_ = true;
  return true;
}

void ParallelUnitDecompressor::cutAhead() {
  // Two units a thread ahead at most, within the memory given, and one at
  // least, whatever it holds.
  const std::size_t ahead = 2 * std::max<std::size_t>(threads_.size(), 1);
  std::size_t start = 0;  // of the bytes not cut yet, in pending_
  while (!cutDone_) {
    {
      const std::lock_guard lock(mutex_);
      if (!units_.empty() && (units_.size() >= ahead || held_ >= memory_)) break;
    }
    const std::string_view bytes = std::string_view(pending_).substr(start);
    if (bytes.empty() && sourceEnded_) {
      cutDone_ = true;
      break;
    }
    UnitCodec::Found found = bytes.empty() ? UnitCodec::Found{} : codec_->find(bytes, largest_);
    if (found.kind == UnitCodec::Found::Kind::More && bytes.size() >= largest_) {
      found.kind = UnitCodec::Found::Kind::Sequential;
    }
    switch (found.kind) {
      case UnitCodec::Found::Kind::Unit: {
        Unit unit;
        unit.input.resize(found.length);
        std::memcpy(unit.input.data(), bytes.data(), found.length);
        unit.reserved = std::min(codec_->likelyOutput(bytes.substr(0, found.length)), largest_);
        start += found.length;
        {
          const std::lock_guard lock(mutex_);
          held_ += unit.input.size() + unit.reserved;
          units_.push_back(std::move(unit));
        }
        work_.notify_one();
        break;
      }
      case UnitCodec::Found::Kind::Skip:
        start += found.length;
        break;
      case UnitCodec::Found::Kind::More:
        // At the end, the sequential decompressor tells a short last unit
        // from one cut off.
        if (sourceEnded_) {
          cutDone_ = true;
          sequentialFromHere_ = true;
          break;
        }
        pending_.erase(0, start);
        start = 0;
        readMore();
        break;
      case UnitCodec::Found::Kind::Sequential:
        cutDone_ = true;
        sequentialFromHere_ = true;
        break;
      case UnitCodec::Found::Kind::Error:
        fail({ReadFailure::Kind::Corrupt, 0, found.reason});
        break;
    }
  }
  pending_.erase(0, start);
}

void ParallelUnitDecompressor::goSequential() {
  // The compressed bytes of every unit not given yet, in their order, then
  // those not cut yet; the threads are told to stop.
  // The units stay where they are until the threads have ended, as a
  // thread may yet be decoding one.
  std::string rest;
  for (const Unit& unit : units_) rest.append(unit.input.data(), unit.input.size());
  rest += pending_;
  pending_.clear();
  cutDone_ = true;
  stopping_ = true;
  work_.notify_all();
  sequential_ = makeSequential_(prefixedReader(std::move(rest), std::move(source_)));
}

std::int64_t ParallelUnitDecompressor::read(char* buffer, std::size_t size) {
  if (sequential_ != nullptr) return sequential_->read(buffer, size);
  if (failed_) return -1;
  for (;;) {
    cutAhead();
    std::unique_lock lock(mutex_);
    if (units_.empty()) {
      lock.unlock();
      if (!sequentialFromHere_) return 0;
      // Every unit before is given: the rest is decoded as one stream.
      sequential_ = makeSequential_(prefixedReader(std::move(pending_), std::move(source_)));
      return sequential_->read(buffer, size);
    }
    done_.wait(lock, [&] {
      const Unit::State state = units_.front().state;
      return state == Unit::State::Done || state == Unit::State::Failed ||
             state == Unit::State::NotAlone;
    });
    Unit& front = units_.front();
    if (front.state == Unit::State::NotAlone) {
      goSequential();
      lock.unlock();
      return sequential_->read(buffer, size);
    }
    if (front.state == Unit::State::Failed) {
      if (front.outOfMemory) throw std::bad_alloc();
      failure_ = front.failure;
      failed_ = true;
      return -1;
    }
    const std::size_t count = std::min(size, front.output.size() - front.given);
    std::memcpy(buffer, front.output.data() + front.given, count);
    front.given += count;
    if (front.given == front.output.size()) {
      held_ -= front.input.size() + front.output.size();
      units_.pop_front();
    }
    if (count > 0) return static_cast<std::int64_t>(count);
  }
}

}  // namespace tabrix
