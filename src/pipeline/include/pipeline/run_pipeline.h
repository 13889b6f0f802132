// Running a plan: every input's bytes parted into molecule blocks, the
// blocks converted on one pool of threads shared by all inputs, and the
// rows written in the order of the inputs by one sink.
//
// The words of the pipeline, each with one meaning:
//   input      a file or stream the plan names; it gives one table's rows,
//              or a share of them.
//   aux file   what an input holds: itself, or each member of an archive
//              (a "unit" where the code counts them).
//   segment    a range of a regular file's bytes, converted on its own:
//              the blocks whose marker lines start in it.
//   part       a segment's share of a large block that begins before it,
//              taken for the block's thread.
//   read       the bytes a stream gives at one time, and the task that
//              takes them.
//   split      parting a stream's reads into chunks, and the task that
//              does it.
//   chunk      whole molecule blocks of a stream, converted as one task.
//   step       one numbered entry of an input's ordered output: rows, or
//              the end of an aux file or of the input.
//   sink       writes each table's steps in order, takes back the rows of
//              an aux file that failed, and tells each input's messages.
//   settle     an input settles once all its steps are written; a table,
//              once it is given its name (or the old one kept).
//   charge     memory counted against the run's budget until it is
//              released.
//   defer      to put off an input's start, for want of file descriptors
//              or of memory for its decompressor.
//   retry      a task that memory failed before it changed anything,
//              run again from its start.
//   cut off    a job that KYRAL did not end (never the cutting of bytes).
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

#include "input/decompression.h"
#include "pipeline/run_plan.h"
#include "pipeline/run_report.h"
#include "table/column_table.h"

namespace tabrix {

struct PipelineOptions {
  // A regular file is converted in segments of this size, each a task of
  // its own; a stream is split into chunks of about this size, and read so
  // many bytes at a time.
  std::size_t segmentBytes = std::size_t{1} << 20;
  std::size_t chunkBytes = std::size_t{1} << 20;
  std::size_t readBytes = std::size_t{256} << 10;
  // A block larger than this is not held in memory: its key lines are kept
  // as it passes and its arrays read again, which costs less than growing a
  // buffer for it (and an index of its lines), whatever its size. A
  // stream's (a pipe's, a decompressor's, an archive member's) cannot be
  // read twice: its bytes go to a temporary file as they pass, which is
  // read instead.
  std::size_t largeBlockBytes = std::size_t{1} << 20;
  // What rows, chunks and decompressors ahead of the writer may hold,
  // besides 8 MB for each thread.
  std::size_t memoryBudget = std::size_t{64} << 20;
  // The compressed bytes from which a file is decoded on threads of its own
  // (tests give fewer).
  std::uint64_t decodedOnThreadsFrom = kDecodedOnThreadsFrom;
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
