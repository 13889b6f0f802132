#include "decompressors/parallel_units.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <exception>

namespace tabrix {
namespace {

// A decoding thread leaves the unit it decodes: the decompressor closes.
struct Stopping {};
// A unit converted as it is decoded holds more than a unit may.
struct TooLarge {};

// The memory a unit converted as it is decoded takes beyond what it holds:
// room taken a little ahead, so that a unit of many pieces takes the lock a
// few times only.
constexpr std::size_t kGrantedAhead = std::size_t{256} << 10;

// What converting a unit's blocks takes, taken when it begins: the text not
// converted yet and the rows made (some 1.5 MB by a unit's end, of small
// molecules), and the index and analysis of the blocks converted at once.
// A unit that takes more waits for room as it grows, which, where room is
// short, leaves threads idle: with 1 MB, xz blocks on four threads took
// 1.5 times as long.
constexpr std::size_t kConvertingMemory = std::size_t{4} << 20;

// Units cut and not yet decoding, at most, when units are converted where
// they are decoded.
constexpr std::size_t kWaitingUnits = 2;

// Compressed bytes read from the source at a time.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// The buffers of units given, of each kind, kept for the next units: their
// pages then serve again, where fresh ones would cost a fault each, and
// freeing them the reading thread's time.
constexpr std::size_t kSpares = 4;

// The bytes of a unit, for the sequential decompressor that decodes it as
// a stream: they stay where they are until it ends.
class UnitReader : public ByteReader {
 public:
  explicit UnitReader(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size());
    if (count > 0) std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return static_cast<std::int64_t>(count);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return 0; }

 private:
  std::string_view bytes_;
  ReadFailure failure_;
};

}  // namespace

UnitCodec::Decoded UnitCodec::decodeInPieces(unsigned worker, std::string_view unit,
                                             std::size_t largest, MappedBytes& output,
                                             const Pieces& give, ReadFailure& failure) {
  const Decoded decoded = decode(worker, unit, largest, output, failure);
  if (decoded == Decoded::Done) give(std::string_view(output.data(), output.size()));
  return decoded;
}

void UnitCodec::take(std::string_view bytes, const Found& found, MappedBytes* input) {
  if (input == nullptr) return;
  input->resize(found.length);
  std::memcpy(input->data(), bytes.data(), found.length);
}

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
  // The decoding threads' own memory takes three quarters of the memory at
  // most, the reading thread's (which decodes a unit joined) among it.
  threadsGiven_ = threads;
  if (const std::size_t each = codec_->threadMemory(); each > 0) {
    threads =
        static_cast<unsigned>(std::clamp<std::size_t>(memory / 4 * 3 / each, 2, threads + 1) - 1);
  }
  unitMemory_ = memory - std::min(memory / 4 * 3, (threads + 1) * codec_->threadMemory());
  threads_.reserve(threads);
  kept_.resize(threads + 1);
  // Room for the spares made once: a decoding thread keeps its output's
  // memory as one, where nothing may fail.
  spareInputs_.reserve(kSpares);
  spareOutputs_.reserve(kSpares);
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
  room_.notify_all();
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
    std::size_t granted = 0;
    work_.wait(lock, [&] {
      waiting = std::find_if(units_.begin(), units_.end(),
                             [](const Unit& unit) { return unit.state == Unit::State::Waiting; });
      if (stopping_ || waiting == units_.end()) return stopping_;
      // A unit converted as it is decoded is begun once there is room for
      // its decoder, unless it is the first.
      if (conversion_ == nullptr) return true;
      granted = decodingMemory(worker, *waiting);
      return waiting == units_.begin() || held_ + granted <= unitMemory_;
    });
    if (stopping_) return;
    // A unit is never taken from the queue while it is decoded, and the
    // queue grows at its end only: the reference stays good unlocked.
    Unit& unit = *waiting;
    unit.state = Unit::State::Decoding;
    --unitsWaiting_;
    if (conversion_ != nullptr) held_ += granted;
    UnitCodec::Decoded decoded = UnitCodec::Decoded::Failed;
    ReadFailure failure;
    MappedBytes output = takeSpare(spareOutputs_);
    UnitConversion* const conversion = conversion_.get();
    lock.unlock();
    bool outOfMemory = false;
    std::unique_ptr<UnitConversion::Result> converted;
    try {
      if (conversion != nullptr) {
        decoded = decodeConverted(worker, unit, *conversion, granted, output, failure, converted);
      } else {
        decoded = codec_->decode(worker, std::string_view(unit.input.data(), unit.input.size()),
                                 largest_, output, failure);
      }
    } catch (const Stopping&) {
      return;
    } catch (const std::bad_alloc&) {
      decoded = UnitCodec::Decoded::Failed;
      converted.reset();
      outOfMemory = true;
    }
    if (decoded != UnitCodec::Decoded::Done) output = MappedBytes();
    lock.lock();
    held_ -= unit.reserved;
    unit.reserved = 0;
    // The window its decoder keeps for the next unit.
    held_ -= kept_[worker];
    kept_[worker] = codec_->kept(worker);
    held_ += kept_[worker];
    if (converted) {
      // Only the bytes at its edges and the blocks' rows are held; its
      // output's memory serves the next unit.
      unit.convertedHeld = converted->before.capacity() + converted->after.capacity() +
                           (converted->blocks ? converted->blocks->memory() : 0);
      held_ += unit.convertedHeld;
      unit.converted = std::move(converted);
      keepSpare(spareOutputs_, std::move(output));
    }
    // What the output holds: the room reserved beyond it takes addresses
    // only, never pages.
    held_ += output.size();
    unit.output = std::move(output);
    unit.failure = std::move(failure);
    unit.outOfMemory = outOfMemory;
    unit.decodeFailed = decoded == UnitCodec::Decoded::Failed && !outOfMemory;
    unit.state = decoded == UnitCodec::Decoded::Done       ? Unit::State::Done
                 : decoded == UnitCodec::Decoded::NotAlone ? Unit::State::NotAlone
                                                           : Unit::State::Failed;
    lock.unlock();
    done_.notify_all();
    if (conversion != nullptr) {
      room_.notify_all();
      work_.notify_all();  // a unit waiting for room may begin
    }
    lock.lock();
  }
}

std::size_t ParallelUnitDecompressor::decodingMemory(unsigned worker, const Unit& unit) const {
  // What the thread's decoder keeps already counts.
  return unit.decoding - std::min(unit.decoding, kept_[worker]) + kConvertingMemory + kGrantedAhead;
}

UnitCodec::Decoded ParallelUnitDecompressor::decodeConverted(
    unsigned worker, Unit& unit, UnitConversion& conversion, std::size_t granted,
    MappedBytes& output, ReadFailure& failure, std::unique_ptr<UnitConversion::Result>& converted) {
  const std::string_view input(unit.input.data(), unit.input.size());
  const std::size_t decoding = granted - kGrantedAhead;  // its decoder's, and its conversion's
  // granted: counted in held_ for the unit
  // Releases what was granted however the decoding ends.
  struct Grant {
    ParallelUnitDecompressor& self;
    std::size_t& granted;
    ~Grant() {
      {
        const std::lock_guard lock(self.mutex_);
        self.held_ -= granted;
      }
      self.room_.notify_all();
      self.work_.notify_all();  // a unit waiting for room may begin
    }
  } grant{*this, granted};
  const auto hold = [&](std::size_t bytes) {
    if (bytes <= granted) return;
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
      return stopping_ || &unit == &units_.front() || held_ + (bytes - granted) <= unitMemory_;
    });
    if (stopping_) throw Stopping();
    held_ += bytes - granted;
    granted = bytes;
  };
  std::unique_ptr<UnitConversion::UnitText> text = conversion.begin();
  UnitCodec::Decoded decoded = UnitCodec::Decoded::Done;
  try {
    decoded = codec_->decodeInPieces(
        worker, input, largest_, output,
        [&](std::string_view piece) {
          text->give(piece);
          const std::size_t held = text->held();
          // A unit whose text would hold more than a unit may (a block
          // larger than it, mostly) is decoded as a stream instead.
          if (held > largest_) throw TooLarge();
          if (held + decoding > granted) hold(held + decoding + kGrantedAhead);
        },
        failure);
  } catch (const TooLarge&) {
    decoded = UnitCodec::Decoded::NotAlone;
  }
  if (decoded == UnitCodec::Decoded::Failed) {
    // The unit is decoded whole again, to tell why it fails as it would
    // alone: its failure then reads the same however the file is read.
    text.reset();
    output = MappedBytes();
    hold(decoding + codec_->likelyOutput(input));
    return codec_->decode(worker, input, largest_, output, failure);
  }
  if (decoded != UnitCodec::Decoded::Done) return decoded;
  converted = std::make_unique<UnitConversion::Result>();
  text->end(*converted);
  return decoded;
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

void ParallelUnitDecompressor::cutAhead(std::size_t wanted) {
  // Two units a thread ahead at most, within the memory given, and one at
  // least, whatever it holds. Of units converted where they are decoded,
  // which hold little once decoded, a few wait for a thread, holding their
  // input only. The first read cuts the first unit alone: its first bytes
  // tell the reader what the input holds, and so whether the units after
  // it are converted.
  const std::size_t ahead = readsBegun_ <= 1 ? 1 : 2 * std::max<std::size_t>(threads_.size(), 1);
  std::size_t start = 0;  // of the bytes not cut yet, in pending_
  while (!cutDone_) {
    {
      const std::lock_guard lock(mutex_);
      if (!units_.empty() && units_.size() >= wanted &&
          (units_.size() >= ahead || held_ >= unitMemory_ ||
           (conversion_ != nullptr && unitsWaiting_ >= kWaitingUnits))) {
        break;
      }
    }
    const std::string_view bytes = std::string_view(pending_).substr(start);
    if (bytes.empty() && sourceEnded_) {
      if (codec_->endsWhole()) {
        cutDone_ = true;
      } else {
        fail({ReadFailure::Kind::Corrupt, 0, "the compressed data is cut off"});
      }
      break;
    }
    UnitCodec::Found found =
        bytes.empty() ? UnitCodec::Found{} : codec_->find(bytes, largest_, sourceEnded_);
    if (found.kind == UnitCodec::Found::Kind::More && bytes.size() >= largest_) {
      found.kind = UnitCodec::Found::Kind::Sequential;
    }
    switch (found.kind) {
      case UnitCodec::Found::Kind::Unit: {
        Unit unit;
        {
          const std::lock_guard lock(mutex_);
          unit.input = takeSpare(spareInputs_);
        }
        codec_->take(bytes, found, &unit.input);
        // Known once, outside the lock, for the threads that look at it
        // under the lock each time one of them wakes.
        unit.decoding =
            codec_->piecesMemory(std::string_view(unit.input.data(), unit.input.size()), largest_);
        start += found.length;
        {
          const std::lock_guard lock(mutex_);
          // A unit converted as it is decoded takes its memory then.
          if (conversion_ == nullptr) {
            const std::string_view input(unit.input.data(), unit.input.size());
            unit.reserved =
                std::min(codec_->likelyOutput(input), largest_) + codec_->decodeMemory(input);
          }
          held_ += unit.input.capacity() + unit.reserved;
          units_.push_back(std::move(unit));
          ++unitsWaiting_;
        }
        work_.notify_one();
        break;
      }
      case UnitCodec::Found::Kind::Skip:
        codec_->take(bytes, found, nullptr);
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

MappedBytes ParallelUnitDecompressor::takeSpare(std::vector<MappedBytes>& spares) {
  if (spares.empty()) return {};
  MappedBytes spare = std::move(spares.back());
  spares.pop_back();
  held_ -= spare.size();
  return spare;
}

void ParallelUnitDecompressor::keepSpare(std::vector<MappedBytes>& spares, MappedBytes bytes) {
  if (spares.size() >= kSpares || bytes.capacity() == 0) return;
  held_ += bytes.size();
  spares.push_back(std::move(bytes));
}

bool ParallelUnitDecompressor::joinFront(std::unique_lock<std::mutex>& lock) {
  Unit& front = units_.front();
  for (std::size_t next = 1;; ++next) {
    if (next == units_.size() && !cutDone_) {
      lock.unlock();
      cutAhead(next + 1);
      lock.lock();
    }
    if (next == units_.size()) return false;
    // The unit after is not decoded while it is joined: a thread decoding
    // it ends first.
    done_.wait(lock, [&] { return units_[next].state != Unit::State::Decoding; });
    Unit& second = units_[next];
    // A failure of the cut or of the source has no bytes to join.
    if (second.input.size() == 0) return false;
    const Unit::State before = second.state;
    second.state = Unit::State::Decoding;
    if (before == Unit::State::Waiting) --unitsWaiting_;
    lock.unlock();
    std::optional<MappedBytes> joined =
        codec_->join(std::string_view(front.input.data(), front.input.size()),
                     std::string_view(second.input.data(), second.input.size()));
    if (!joined) {
      lock.lock();
      second.state = before;
      if (before == Unit::State::Waiting) ++unitsWaiting_;
      return false;
    }
    MappedBytes output;
    ReadFailure failure;
    const UnitCodec::Decoded decoded =
        codec_->decode(static_cast<unsigned>(threads_.size()),
                       std::string_view(joined->data(), joined->size()), largest_, output, failure);
    lock.lock();
    held_ += joined->capacity() + output.size();
    held_ -= front.input.capacity() + front.output.size() + second.input.capacity() +
             second.output.size() + second.reserved + second.convertedHeld;
    second.converted.reset();
    second.convertedHeld = 0;
    front.input = std::move(*joined);
    front.output = std::move(output);
    second.input = MappedBytes();
    second.output = MappedBytes();
    second.reserved = 0;
    second.joined = true;
    second.state = Unit::State::Done;
    if (decoded == UnitCodec::Decoded::Done) {
      front.state = Unit::State::Done;
      return true;
    }
    if (decoded == UnitCodec::Decoded::NotAlone) {
      front.state = Unit::State::NotAlone;
      return true;
    }
  }
}

void ParallelUnitDecompressor::popFront() {
  units_.pop_front();
  // The next unit is the first, which never waits for room; and its room
  // may let a unit waiting for it begin.
  if (conversion_ != nullptr) {
    room_.notify_all();
    work_.notify_all();
  }
}

bool ParallelUnitDecompressor::convertUnits(std::unique_ptr<UnitConversion> conversion,
                                            std::size_t memory) {
  // Fewer decoding threads than were given (their state took the memory)
  // leave the units' blocks to the other threads of the run, which convert
  // them meanwhile.
  if (threads_.size() < threadsGiven_ || !codec_->convertsWhereDecoded()) return false;
  {
    const std::lock_guard lock(mutex_);
    conversion_ = std::move(conversion);
    if (memory > memory_) {
      unitMemory_ += memory - memory_;
      memory_ = memory;
    }
    // The units cut already that were too large to hold whole are decoded
    // again, converted, rather than as a stream on the reading thread; but
    // for the one being given.
    for (Unit& unit : units_) {
      if (unit.state == Unit::State::NotAlone && !unit.joined &&
          (&unit != &units_.front() || (frontStream_ == nullptr && unit.given == 0))) {
        unit.state = Unit::State::Waiting;
        ++unitsWaiting_;
      }
    }
  }
  work_.notify_all();
  return true;
}

std::unique_ptr<UnitConversion::Converted> ParallelUnitDecompressor::takeConverted() {
  if (!blocksNext_) return nullptr;
  blocksNext_ = false;
  const std::lock_guard lock(mutex_);
  Unit& front = units_.front();
  std::unique_ptr<UnitConversion::Converted> blocks = std::move(front.converted->blocks);
  const std::size_t memory = blocks->memory();
  held_ -= memory;
  front.convertedHeld -= memory;
  room_.notify_all();
  work_.notify_all();  // a unit waiting for room may begin
  return blocks;
}

std::int64_t ParallelUnitDecompressor::read(char* buffer, std::size_t size) {
  ++readsBegun_;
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
    if (front.state == Unit::State::Failed) {
      if (front.outOfMemory) throw std::bad_alloc();
      // A unit cut in two by chance fails; so does a unit that is corrupt,
      // whatever it is joined with.
      if (!front.decodeFailed || !joinFront(lock)) {
        failure_ = front.failure;
        failed_ = true;
        return -1;
      }
    }
    if (!front.checked && !front.joined) {
      front.checked = true;
      if (ReadFailure failure; !codec_->follows(std::string_view(front.input.data(), front.input.size()),
                                                failure)) {
        failure_ = std::move(failure);
        failed_ = true;
        return -1;
      }
    }
    if (front.state == Unit::State::NotAlone) {
      // Its output is given as the sequential decompressor makes it.
      lock.unlock();
      if (frontStream_ == nullptr) {
        frontBytes_ = codec_->asStream(std::string_view(front.input.data(), front.input.size()));
        frontStream_ = makeSequential_(std::make_unique<UnitReader>(frontBytes_));
      }
      const std::int64_t got = frontStream_->read(buffer, size);
      // Its decoder's memory (a dictionary, once its header is read) and
      // its bytes count in what the units hold.
      if (const std::size_t now = frontStream_->memory() + frontBytes_.capacity(); now != frontHeld_) {
        const std::lock_guard held(mutex_);
        held_ = held_ - frontHeld_ + now;
        frontHeld_ = now;
      }
      if (got != 0) {
        if (got < 0) {
          failure_ = frontStream_->failure();
          failed_ = true;
        }
        return got;
      }
      frontStream_.reset();
      frontBytes_ = std::string();
      lock.lock();
      held_ -= front.input.capacity() + std::exchange(frontHeld_, 0);
      popFront();
      continue;
    }
    if (front.converted) {
      // The bytes before its blocks (never none, when it has blocks), and
      // once the blocks are taken, the bytes after them. A unit with no
      // whole block gives its text, all before.
      const std::string& bytes = front.blocksGiven ? front.converted->after : front.converted->before;
      const std::size_t count = std::min(size, bytes.size() - front.given);
      std::memcpy(buffer, bytes.data() + front.given, count);
      front.given += count;
      if (front.given == bytes.size()) {
        front.given = 0;
        if (!front.blocksGiven && front.converted->blocks) {
          front.blocksGiven = true;
          blocksNext_ = true;
        } else {
          held_ -= front.input.capacity() + front.convertedHeld;
          keepSpare(spareInputs_, std::move(front.input));
          popFront();
        }
      }
      // A unit that decodes to nothing gives nothing.
      if (count > 0) return static_cast<std::int64_t>(count);
      continue;
    }
    // A unit may give nothing (the end of a bzip2 stream, a unit joined).
    const std::size_t count = std::min(size, front.output.size() - front.given);
    if (count > 0) std::memcpy(buffer, front.output.data() + front.given, count);
    front.given += count;
    if (front.given == front.output.size()) {
      held_ -= front.input.capacity() + front.output.size();
      keepSpare(spareInputs_, std::move(front.input));
      keepSpare(spareOutputs_, std::move(front.output));
      popFront();
    }
    if (count > 0) return static_cast<std::int64_t>(count);
  }
}

}  // namespace tabrix
