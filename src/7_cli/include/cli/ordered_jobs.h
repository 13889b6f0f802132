// Running the inputs of a run on several threads at once while taking
// their outcomes in the order the inputs were given: the table is then the
// same however many threads there are.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "cli/input_job.h"

namespace tabrix {

struct JobCallbacks {
  // Gives the next input; false when none is left. Called on the calling
  // thread.
  std::function<bool(InputJob&)> next;
  // Converts one input. Called on a worker thread, or on the calling
  // thread when there is one worker.
  std::function<JobOutcome(const InputJob&)> run;
  // Takes the outcomes in the inputs' order, on the calling thread; false
  // ends the run: no further input is started, and those running are
  // finished and dropped.
  std::function<bool(JobOutcome&)> take;
  // Called on the calling thread now and then while it waits, for showing
  // progress.
  std::function<void()> waiting;
};

// Up to workers inputs are converted at once, and up to ahead (at least
// workers) inputs are started before the first whose outcome is not yet
// taken: the outcomes held in memory stay bounded, however slow one input
// is.
void runJobsInOrder(unsigned workers, std::size_t ahead, const JobCallbacks& callbacks);

}  // namespace tabrix
