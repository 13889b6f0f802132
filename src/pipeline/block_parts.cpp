#include "block_parts.h"

#include <new>

namespace tabrix {

bool BlockParts::begin(std::uint64_t segment) {
  const MutexLock lock(mutex_);
  if (segment >= state_.size() || state_[segment] != State::Open || !blockOpenBefore(segment)) {
    return false;
  }
  state_[segment] = State::Taking;
  return true;
}

void BlockParts::offer(std::uint64_t segment, LargeBlock* part) noexcept {
  {
    const MutexLock lock(mutex_);
    if (segment >= state_.size() || state_[segment] != State::Taking) return;
    state_[segment] = State::Open;  // the block's thread reads it itself
    if (part != nullptr && blockOpenBefore(segment) && held_.size() < kMostHeld) {
      try {
        held_.emplace(segment, std::move(*part));
        state_[segment] = State::Held;
      } catch (const std::bad_alloc&) {
        // No room for the part: the block's thread reads the segment.
      }
    }
  }
  taken_.notify_all();
}

void BlockParts::openBlock(std::uint64_t segment) {
  const MutexLock lock(mutex_);
  blocks_.insert(segment);
}

void BlockParts::closeBlock(std::uint64_t segment) {
  const MutexLock lock(mutex_);
  blocks_.erase(segment);
}

std::optional<LargeBlock> BlockParts::take(std::uint64_t segment, const SegmentAside& aside) {
  MutexLock lock(mutex_);
  if (segment >= state_.size()) return std::nullopt;
  // Another thread takes the part: any segment is converted meanwhile. No
  // one has begun it: it is converted aside if its task is the next to be
  // given out, so that no thread reads it again for its task.
  while (aside) {
    const State now = state_[segment];
    if (now != State::Taking && now != State::Open) break;
    lock.unlock();
    const bool converted = aside(segment, now == State::Taking);
    lock.lock();
    if (!converted) break;
  }
  // The thread at it ends soon: it only reads its segment and looks at it.
  while (state_[segment] == State::Taking) lock.wait(taken_);
  const State was = state_[segment];
  state_[segment] = State::Taken;
  if (was != State::Held) return std::nullopt;
  const auto held = held_.find(segment);
  std::optional<LargeBlock> part(std::move(held->second));
  held_.erase(held);
  return part;
}

void BlockParts::notWanted(std::uint64_t first, std::uint64_t last) {
  {
    const MutexLock lock(mutex_);
    for (std::uint64_t segment = first; segment <= last && segment < state_.size(); ++segment) {
      if (state_[segment] == State::Held) held_.erase(segment);
      // A thread taking it now finds it taken when it offers its part.
      state_[segment] = State::Taken;
    }
  }
  taken_.notify_all();
}

void BlockParts::passed(std::uint64_t first, std::uint64_t last) {
  const MutexLock lock(mutex_);
  for (std::uint64_t segment = first; segment <= last && segment < state_.size(); ++segment) {
    if (state_[segment] == State::Open || state_[segment] == State::Taken) {
      state_[segment] = State::Passed;
    }
  }
}

bool BlockParts::passedOver(std::uint64_t segment) {
  const MutexLock lock(mutex_);
  return segment < state_.size() && state_[segment] == State::Passed;
}

}  // namespace tabrix
