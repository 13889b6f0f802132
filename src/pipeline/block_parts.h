// The parts of a regular file's large blocks that the threads of the
// segments inside them take, for the thread of the segment where the block
// begins: a block of gigabytes is then read by every thread at once, not by
// one. Nothing here ever waits for work that has not begun: the block's
// thread reads a segment itself when no other thread is at it, and does
// other work while one is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "auxfile/large_block.h"
#include "thread_safety.h"

namespace tabrix {

// Converts a segment of the input as its own task would, there and then:
// the segment given, or with any set, the next one whose task has not been
// given out; false when that could not be done.
using SegmentAside = std::function<bool(std::uint64_t segment, bool any)>;

class BlockParts {
 public:
  explicit BlockParts(std::uint64_t segments) : state_(segments, State::Open) {}

  // The thread of a segment begins it: true when it is to take the part of
  // the segment that a large block begun before it holds (one is being
  // taken and no one else took this segment's bytes).
  bool begin(std::uint64_t segment);
  // The part, or none (null) when it could not be taken; ends what begin
  // began, whatever happens, so that the block's thread never waits for a
  // part that will not come.
  void offer(std::uint64_t segment, LargeBlock* part) noexcept;

  // A large block from segment on is being taken, and its thread takes the
  // parts of the segments after it, in turn, until it ends.
  void openBlock(std::uint64_t segment);
  void closeBlock(std::uint64_t segment);
  // The part of a segment inside the block; none when the block's thread is
  // to read the segment itself. Rather than wait while another thread
  // takes the part, or read a segment whose own task has not been given
  // out, the block's thread converts a segment aside, if it can.
  std::optional<LargeBlock> take(std::uint64_t segment, const SegmentAside& aside);

  // The segments from first to last hold bytes of a block that another
  // thread took whole: no part of them is wanted.
  void notWanted(std::uint64_t first, std::uint64_t last);
  // A block's thread took every byte of the segments from first to last,
  // and no block begins in them: their threads, if they have not begun,
  // have nothing to do.
  void passed(std::uint64_t first, std::uint64_t last);
  bool passedOver(std::uint64_t segment);

 private:
  enum class State : unsigned char { Open, Taking, Held, Taken, Passed };
  // So many parts held at once at most; a part beyond is read by the
  // block's thread itself.
  static constexpr std::size_t kMostHeld = 256;

  bool blockOpenBefore(std::uint64_t segment) const TABRIX_REQUIRES(mutex_) {
    return !blocks_.empty() && *blocks_.begin() < segment;
  }

  Mutex mutex_;
  std::condition_variable taken_;
  std::vector<State> state_ TABRIX_GUARDED_BY(mutex_);
  std::map<std::uint64_t, LargeBlock> held_ TABRIX_GUARDED_BY(mutex_);
  // The segments whose large blocks are open.
  std::set<std::uint64_t> blocks_ TABRIX_GUARDED_BY(mutex_);
};

}  // namespace tabrix
