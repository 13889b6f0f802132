// Which input starts next, and when. Inputs start in the order given, as
// many open at once as keep the threads busy, fewer once the system runs
// short of file descriptors. An input whose decompressor would take the
// run past its memory budget waits until memory is released, but for the
// oldest unsettled input, which never waits: every table waits for it.
// The pipeline calls every function with its mutex held.
#pragma once

#include <cstddef>
#include <deque>

#include "memory_budget.h"

namespace tabrix {

class Admission {
 public:
  Admission(std::size_t inputs, unsigned threads);

  // The most inputs open at once, as the run begins.
  std::size_t mostOpen() const { return mostOpen_; }

  // Whether an input may start now; oldest is the oldest unsettled input.
  bool startReady(std::size_t oldest, const MemoryBudget& budget) const;
  // Takes the start that startReady allowed: the input counts as open
  // until closed() is called for it, or it is deferred.
  std::size_t takeStart();
  // An input open was read whole, or ended.
  void closed() { --open_; }
  // Whether some input has still to start.
  bool anyToStart() const { return nextToStart_ < inputs_ || !deferred_.empty(); }

  // Too many files are open: fewer inputs are open at a time from now on,
  // and this one starts again later; false when it is the only input open
  // and no file of an input before it is still to close (tablesBefore: the
  // tables of inputs before it, not yet written whole, are open), which
  // then fails.
  bool deferForFiles(std::size_t index, bool tablesBefore);
  // Whether an input may go on with a decompressor that holds memory
  // bytes: it is put off when that would take the run past its budget,
  // unless it is the oldest or cannot be opened again without losing
  // bytes (mayDefer false). True when it goes on.
  bool admitMemory(std::size_t index, std::size_t memory, std::size_t oldest, bool mayDefer,
                   const MemoryBudget& budget);

 private:
  // An input whose start waits for a free file descriptor, or for the
  // memory its decompressor needs (0 when it waits for a descriptor).
  struct Deferred {
    std::size_t index = 0;
    std::size_t memory = 0;
  };
  void defer(Deferred deferred);

  std::size_t inputs_;
  std::size_t nextToStart_ = 0;
  std::deque<Deferred> deferred_;  // in the order of the inputs
  std::size_t open_ = 0;           // started and not yet read whole
  std::size_t mostOpen_;
};

}  // namespace tabrix
