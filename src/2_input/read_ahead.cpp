/*
 * Moves the reading of a source onto a thread of its own, so that the consumer takes pieces
 * already read while the next ones are fetched. The thread fills pieces and queues them under the
 * mutex; read() takes them off in order and copies from its current piece without locking. One
 * condition variable serves both directions: a piece or the end wakes the consumer, freed room or
 * stopping wakes the thread. The end, a failure or an exception reaches the consumer only after
 * the queued pieces are used up.
 */
#include "input/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace tabrix {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
// With four pieces queued, one being filled and one being consumed, at most six pieces, 6 MiB, are
// held.
constexpr std::size_t kPiecesAhead = 4;

class ReadAheadReader : public ByteReader {
 public:
  explicit ReadAheadReader(std::unique_ptr<ByteReader> source)
      : source_(std::move(source)), thread_([this] { readSource(); }) {}
  ~ReadAheadReader() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    // A source read under way is not interrupted: the join waits until it returns and the thread
    // sees stopping_.
    thread_.join();
  }
  ReadAheadReader(const ReadAheadReader&) = delete;
  ReadAheadReader& operator=(const ReadAheadReader&) = delete;

  std::int64_t read(char* buffer, std::size_t size) override {
    if (taken_ == current_.size()) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
      if (ready_.empty()) {
        if (error_) std::rethrow_exception(error_);
        bytesRead_ = sourceBytesRead_;
        return failure_.kind == ReadFailure::Kind::None ? 0 : -1;
      }
      current_ = std::move(ready_.front());
      ready_.pop_front();
      // The count moves with the pieces handed over, not with the thread, which may be several
      // pieces further on.
      bytesRead_ = readWhen_.front();
      readWhen_.pop_front();
      taken_ = 0;
      lock.unlock();
      changed_.notify_all();
    }
    const std::size_t count = std::min(size, current_.size() - taken_);
    std::memcpy(buffer, current_.data() + taken_, count);
    taken_ += count;
    return static_cast<std::int64_t>(count);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return bytesRead_; }

 private:
  void readSource() {
    try {
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return stopping_ || ready_.size() < kPiecesAhead; });
          if (stopping_) break;
        }
        std::string piece(kPiece, '\0');
        std::size_t filled = 0;
        std::int64_t got = 0;
        // Short reads are gathered into one piece. If the source ends just as a piece is full, got
        // is still positive, and the next round finds the end with an empty piece, which is not
        // queued.
        while (filled < kPiece && (got = source_->read(piece.data() + filled, kPiece - filled)) > 0) {
          filled += static_cast<std::size_t>(got);
        }
        piece.resize(filled);
        const std::uint64_t read = source_->fileBytesRead();
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!piece.empty()) {
          ready_.push_back(std::move(piece));
          readWhen_.push_back(read);
        }
        if (got <= 0) {
          if (got < 0) failure_ = source_->failure();
          sourceBytesRead_ = read;
          break;
        }
        changed_.notify_all();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Set last, once failure_ or error_ is in place, since read() looks at them as soon as it
      // sees ended_ with an empty queue.
      ended_ = true;
    }
    changed_.notify_all();
  }

  std::unique_ptr<ByteReader> source_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> ready_;
  std::deque<std::uint64_t> readWhen_;  // the source's bytes read when each piece was
  bool ended_ = false;
  bool stopping_ = false;
  ReadFailure failure_;  // set by the reading thread before ended_
  std::exception_ptr error_;
  std::uint64_t sourceBytesRead_ = 0;
  // The reader's side, touched by it alone.
  std::string current_;
  std::size_t taken_ = 0;
  std::uint64_t bytesRead_ = 0;
  // Declared last so that it starts after the members it uses are initialised.
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ByteReader> readAhead(std::unique_ptr<ByteReader> source) {
  return std::make_unique<ReadAheadReader>(std::move(source));
}

}  // namespace tabrix
