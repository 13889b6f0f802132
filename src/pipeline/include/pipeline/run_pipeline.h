// Running a plan: every input's source cut into molecule blocks, the blocks
// converted on one pool of threads shared by all inputs, and the rows
// written in the order of the inputs by one sink.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

#include "pipeline/run_plan.h"
#include "pipeline/run_report.h"
#include "table/column_table.h"

namespace tabrix {

struct PipelineOptions {
  // A regular file is converted in segments of this size, each a job of its
  // own; a stream is cut into chunks of about this size and read in pieces.
  std::size_t segmentBytes = std::size_t{1} << 20;
  std::size_t chunkBytes = std::size_t{1} << 20;
  std::size_t readBytes = std::size_t{256} << 10;
  // A block of a regular file larger than this is not held in memory: its
  // key lines are kept as it passes and its arrays read again, which costs
  // less than growing a buffer for it, whatever its size.
  std::size_t largeBlockBytes = std::size_t{1} << 20;
  // What rows, chunks and decompressors ahead of the writer may hold,
  // besides 8 MB for each thread.
  std::size_t memoryBudget = std::size_t{64} << 20;
  // Starts a thread that runs work; tests give one that fails.
  std::function<std::thread(std::function<void()>)> startThread = {};
  // Called before each task with the number of threads at work; tests make
  // it throw std::bad_alloc, as memory running out would.
  std::function<void(unsigned)> beforeTask = {};
  // Progress on standard error, when it is a terminal.
  bool showProgress = true;
};

RunOutcome runPipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
                       const PipelineOptions& options = {});

}  // namespace tabrix
