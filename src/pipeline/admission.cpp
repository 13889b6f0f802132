/*
 * Picks the next input to start, from those put off or those not yet begun, and counts the open
 * ones. An input put off gives up its place and comes back through startReady and takeStart.
 */
#include "admission.h"

#include <algorithm>

namespace tabrix {

// Zero threads count as one, and 8 threads allow 16 open inputs.
Admission::Admission(std::size_t inputs, unsigned threads)
    : inputs_(inputs), mostOpen_(std::max<std::size_t>(4, 2 * std::size_t{std::max(1u, threads)})) {}

bool Admission::startReady(std::size_t oldest, const MemoryBudget& budget) const {
  if (open_ >= mostOpen_) return false;
  std::size_t index = nextToStart_;
  std::size_t memory = 0;
  if (!deferred_.empty()) {
    index = deferred_.front().index;
    memory = deferred_.front().memory;
  } else if (nextToStart_ >= inputs_) {
    return false;
  }
  return index <= oldest || (!budget.exhausted() && budget.used() + memory <= budget.limit());
}

std::size_t Admission::takeStart() {
  ++open_;
  // Inputs put off were taken earlier, so their indexes lie below nextToStart_.
  if (deferred_.empty()) return nextToStart_++;
  const std::size_t index = deferred_.front().index;
  deferred_.pop_front();
  return index;
}

bool Admission::deferForFiles(std::size_t index, bool tablesBefore) {
  if (open_ <= 1 && !tablesBefore) return false;
  defer({index, 0});
  --open_;
  // With 8 open, the limit drops to 7 and is not raised again; at 0 it stays 1, or nothing could
  // start.
  mostOpen_ = std::max<std::size_t>(1, open_);
  return true;
}

bool Admission::admitMemory(std::size_t index, std::size_t memory, std::size_t oldest,
                            bool mayDefer, const MemoryBudget& budget) {
  if (!mayDefer || index <= oldest || budget.used() + memory <= budget.limit()) return true;
  // The size is kept so that startReady can hold the input back until it fits.
  defer({index, memory});
  --open_;
  return false;
}

void Admission::defer(Deferred deferred) {
  const auto at = std::lower_bound(
      deferred_.begin(), deferred_.end(), deferred.index,
      [](const Deferred& other, std::size_t index) { return other.index < index; });
  deferred_.insert(at, deferred);
}

}  // namespace tabrix
