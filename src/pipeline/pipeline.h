// The pipeline of a run: its tasks, and the scheduler that gives them to
// the threads of its pool (run_pipeline.cpp), starts the inputs
// (input_start.cpp) and converts their segments and chunks
// (block_conversion.cpp). The parts it schedules have each a header of
// their own: the thread pool, the admission of inputs, a file input, a
// stream input, the sink.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admission.h"
#include "file_input.h"
#include "input/input_source.h"
#include "memory_budget.h"
#include "ordered_sink.h"
#include "pipeline/run_pipeline.h"
#include "spill_store.h"
#include "stream_input.h"
#include "thread_pool.h"
#include "thread_safety.h"

namespace tabrix {

// A chunk of a stream waiting for its conversion, or steps gathered: small
// chunks and ends of aux files, converted and given in their order.
struct ChunkConversion {
  std::shared_ptr<StreamInput> owner;
  std::uint64_t number = 0;  // of its step, or its first
  StreamChunk chunk;
  std::string label;
  bool member = false;
  std::vector<StreamInput::SplitStep> gathered;
  BudgetCharge charge;  // its text's memory
};

struct PipelineTask {
  enum class Kind { None, Start, Segment, Read, Split, Convert };
  Kind kind = Kind::None;
  std::size_t input = 0;
  std::shared_ptr<FileInput> file;      // Segment
  std::shared_ptr<StreamInput> stream;  // Read, Split
  std::uint64_t segment = 0;
  std::unique_ptr<ChunkConversion> conversion;
  // The task changed what other tasks see (it moved a stream on, or gave
  // the sink a step): memory that runs out now cannot leave it to be run
  // again, and fails its input.
  bool changed = false;
};

// An input started and not yet read whole: a regular file, or a stream.
struct ActiveInput {
  std::size_t index = 0;
  std::shared_ptr<FileInput> file;
  std::shared_ptr<StreamInput> stream;
};

// What a thread keeps from one task to the next: memory for the bytes it
// reads, so that most tasks need none of their own. Each on cache lines of
// its own: the threads write their strings' sizes all the time.
struct alignas(64) WorkerMemory {
  std::string segment;
  std::string aside;  // for a segment converted while a large block's part is awaited
};

using StepKey = std::pair<std::size_t, std::uint64_t>;  // input, number of the step

// A thread's memory beyond this is freed after a task.
inline constexpr std::size_t kMostKeptMemory = std::size_t{8} << 20;

class Pipeline : public ThreadPool<PipelineTask>::Work {
 public:
  Pipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
           const PipelineOptions& options);

  RunOutcome run();

  bool takeTask(PipelineTask* task) override;
  bool workLeft() override;
  bool runTask(PipelineTask& task, unsigned slot) override;

 private:
  class SplitTo;

  PipelineTask run(PipelineTask& task, WorkerMemory& memory);
  // What follows a small stream's read or split on the same thread: its
  // split, or its next read, when it is wanted; none otherwise, and none
  // for a stream that gave more than a read. A small file is then read,
  // split and converted by the thread that started it, without going back
  // to the pool between.
  PipelineTask followOn(const PipelineTask& done);
  // The tasks. A start returns the task that follows it on this thread:
  // the input's first segment or read.
  PipelineTask start(PipelineTask& task);
  // The threads and memory a decompressor of the input may decode with on
  // threads of its own: half the budget, for the last input only. The
  // inputs before it are read side by side, each on one thread, which
  // keeps the cores as busy without decoders holding that much each.
  DecoderThreads decoderThreads(std::size_t index) const;
  PipelineTask startFile(PipelineTask& task, InputSource source);
  PipelineTask startStream(PipelineTask& task, InputSource source, const StreamInput::Settings& settings,
                   BudgetCharge charge);
  void convertSegment(PipelineTask& task, WorkerMemory& memory);
  // Converts a segment of the file as its own task would, for a large
  // block's thread that would otherwise wait (see SegmentAside).
  bool convertAside(const std::shared_ptr<FileInput>& file, std::string& buffer,
                    std::uint64_t awaited, bool any);
  // A chunk split off, or steps gathered: converted by the next thread
  // free; steps gathered of a small stream, or on one thread, here.
  void convertChunk(const std::shared_ptr<StreamInput>& stream, StreamChunk chunk,
                    std::string_view label, bool member);
  void convertGathered(const std::shared_ptr<StreamInput>& stream,
                       std::vector<StreamInput::SplitStep>& steps, std::size_t bytes);
  void queue(std::unique_ptr<ChunkConversion> conversion);
  // changed is set once a step went to the sink.
  void convert(ChunkConversion& conversion, bool& changed);
  // The step of a chunk's rows.
  std::unique_ptr<OutputStep> rowsOf(const StreamChunk& chunk, std::string_view label, bool member,
                                     std::size_t input, std::uint64_t number);
  // The input ends without a row, with the message.
  void endAlone(std::size_t index, std::string failure);
  // The input waits for a free file descriptor; false when it cannot.
  bool deferForFiles(std::size_t index);

  // Memory ran out in a task: it is run again, or its input fails. True
  // when this thread is to end.
  bool recover(PipelineTask& task) noexcept;
  void fail(PipelineTask& task) noexcept;
  bool retry(PipelineTask&& task) noexcept TABRIX_REQUIRES(mutex_);

  bool give(PipelineTask* task, PipelineTask::Kind kind, const ActiveInput& input) TABRIX_REQUIRES(mutex_);
  bool giveConversion(PipelineTask* task) TABRIX_REQUIRES(mutex_);
  void opened(ActiveInput input) TABRIX_REQUIRES(mutex_);
  void closeIfDone(std::size_t index) TABRIX_REQUIRES(mutex_);
  void dropConversions(std::size_t index) TABRIX_REQUIRES(mutex_);

  const RunPlan& plan_;
  const RowSelection selection_;
  RunReport& report_;
  const PipelineOptions& options_;
  MemoryBudget budget_;
  // The plan's inputs, their names (the list of files') and what the run
  // keeps of each, counted in the budget for the whole run: a list of
  // millions of names leaves less room for what is ahead.
  BudgetCharge planCharge_;
  SpillStore spill_;
  OrderedSink sink_;

  Mutex mutex_;
  Admission admission_ TABRIX_GUARDED_BY(mutex_);
  std::vector<ActiveInput> active_ TABRIX_GUARDED_BY(mutex_);  // in the order of the inputs
  std::map<StepKey, std::unique_ptr<ChunkConversion>> conversions_ TABRIX_GUARDED_BY(mutex_);
  std::deque<PipelineTask> retries_ TABRIX_GUARDED_BY(mutex_);  // tasks to run again
  const std::uint64_t chunksAhead_;  // of a stream, split ahead of their conversion
  ThreadPool<PipelineTask> pool_;
  std::vector<WorkerMemory> memories_;  // of each thread's slot

  std::atomic<std::uint64_t> bytesDone_{0};
  std::uint64_t bytesTotal_ = 0;
  bool bytesKnown_ = true;
};

// Where a split puts its chunks and ends: numbered in the stream's order.
class Pipeline::SplitTo : public StreamInput::SplitOutput {
 public:
  SplitTo(Pipeline& pipeline, const std::shared_ptr<StreamInput>& stream)
      : pipeline_(pipeline), stream_(stream) {}
  void chunk(StreamChunk chunk, std::string_view label, bool member) override {
    pipeline_.convertChunk(stream_, std::move(chunk), label, member);
  }
  void gathered(std::vector<StreamInput::SplitStep>& steps, std::size_t bytes) override {
    pipeline_.convertGathered(stream_, steps, bytes);
  }

 private:
  Pipeline& pipeline_;
  const std::shared_ptr<StreamInput>& stream_;
};

}  // namespace tabrix
