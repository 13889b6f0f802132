// The memory a run holds ahead of what it has written: chunks read and not
// yet converted, rows converted and not yet written, the state of the
// decompressors of the inputs being read. Beyond the budget no new work is
// started, except for the oldest input, which is never held up; so memory
// stays bounded however many inputs there are, and the run never waits
// for itself.
#pragma once

#include <atomic>
#include <cstddef>

namespace tabrix {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : limit_(bytes) {}
  void take(std::size_t bytes) { used_.fetch_add(bytes, std::memory_order_relaxed); }
  void giveBack(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
  bool exhausted() const { return used_.load(std::memory_order_relaxed) >= limit_; }
  std::size_t used() const { return used_.load(std::memory_order_relaxed); }
  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

}  // namespace tabrix
