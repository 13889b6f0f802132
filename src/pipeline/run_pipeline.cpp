#include "pipeline/run_pipeline.h"

#include <algorithm>
#include <new>
#include <optional>

#include "pipeline.h"
#include "progress_line.h"
#include "system/file_reading.h"
#include "table/table_head.h"

namespace tabrix {
namespace {

// What each thread adds to the run's memory budget: rows ahead of the
// writer, chunks and decompressors grow with the threads at work.
constexpr std::size_t kMemoryPerThread = std::size_t{8} << 20;
// What the run keeps of each input besides its plan: its place in its
// table's order, whether it has settled, and the offset of its name.
constexpr std::size_t kKeptOfEachInput = 2 * sizeof(std::size_t) + 2;

void keepLittle(std::string& memory) {
  if (memory.capacity() > kMostKeptMemory) std::string().swap(memory);
}

}  // namespace

Pipeline::Pipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
                   const PipelineOptions& options)
    : plan_(plan), selection_(selection), report_(report), options_(options),
      budget_(options.memoryBudget + kMemoryPerThread * std::max(1u, plan.threads)),
      sink_(plan, tableHead(selection, plan.format), report, budget_, spill_),
      admission_(plan.inputs.size(), plan.threads),
      chunksAhead_(2 * std::uint64_t{std::max(1u, plan.threads)}),
      pool_(mutex_, *this, plan.threads, options.startThread),
      memories_(pool_.slots()) {
  std::size_t planBytes = 0;
  for (const PlannedInput& input : plan.inputs) {
    bytesTotal_ += input.size;
    if (input.size == 0) bytesKnown_ = false;  // a pipe, say
    planBytes += input.name.size() + sizeof(PlannedInput) + kKeptOfEachInput;
  }
  planCharge_ = BudgetCharge(budget_, planBytes);
  // No more inputs are open at once: registering one needs no memory.
  const MutexLock lock(mutex_);
  active_.reserve(admission_.mostOpen());
}

RunOutcome Pipeline::run() {
  // A run whose table goes to standard output ends when its reader goes
  // away, also while it waits for the bytes of a pipe.
  for (const PlannedTable& table : plan_.tables) {
    if (table.standardOutput) watchStandardOutputWhileWaiting();
  }
  // The tables of all inputs are opened before any input is read.
  if (plan_.mode != TableMode::OnePerInput) {
    int error = 0;
    if (std::string failure = sink_.open(0, error); !failure.empty()) {
      report_.failure(failure);
      return {.anyFailed = true, .jobs = {}, .messageLost = false};
    }
  }
  std::optional<ProgressThread> progress;
  if (options_.showProgress) {
    try {
      progress.emplace(stderr, [this] {
        return Progress{bytesDone_.load(std::memory_order_relaxed), bytesKnown_ ? bytesTotal_ : 0,
                        sink_.oldestUnsettled(), plan_.inputs.size(), sink_.rowsWritten()};
      });
    } catch (const std::bad_alloc&) {
      // The run goes on without its progress line.
    }
  }
  pool_.run();
  progress.reset();
  return {sink_.anyFailed(), sink_.jobCounts(), sink_.messageLost()};
}

bool Pipeline::workLeft() {
  mutex_.assertHeld();
  return admission_.anyToStart() || !active_.empty() || !conversions_.empty() || !retries_.empty();
}

bool Pipeline::takeTask(PipelineTask* task) {
  // With task null, only whether there is one; with it, the task is taken.
  mutex_.assertHeld();
  if (!retries_.empty()) {
    if (task == nullptr) return true;
    *task = std::move(retries_.front());
    retries_.pop_front();
    return true;
  }
  // The oldest input is never held up: every table waits for it.
  const std::size_t oldest = sink_.oldestUnsettled();
  const bool roomy = !budget_.exhausted();
  const auto conversion = conversions_.begin();
  const bool anyConversion = conversion != conversions_.end();
  // Oldest first: a stream is read on ahead of its conversions, so that
  // the threads that convert always find work.
  for (const ActiveInput& input : active_) {
    if (anyConversion && conversion->first.first < input.index) return giveConversion(task);
    // An input before the oldest ended for want of memory: its tasks end
    // it here.
    const bool allowed = roomy || input.index <= oldest;
    if (input.stream) {
      if (allowed && (task == nullptr ? input.stream->readWanted(chunksAhead_)
                                      : input.stream->startReadIfWanted(chunksAhead_))) {
        return give(task, PipelineTask::Kind::Read, input);
      }
      if (task == nullptr ? input.stream->splitWanted(false) : input.stream->startSplitIfWanted(true)) {
        return give(task, PipelineTask::Kind::Split, input);
      }
    }
    if (anyConversion && conversion->first.first == input.index) return giveConversion(task);
    if (input.file && allowed && (task == nullptr ? input.file->segmentToGive()
                                                  : give(task, PipelineTask::Kind::Segment, input))) {
      return true;
    }
  }
  if (anyConversion) return giveConversion(task);
  if (!admission_.startReady(oldest, budget_)) return false;
  if (task != nullptr) {
    task->kind = PipelineTask::Kind::Start;
    task->input = admission_.takeStart();
  }
  return true;
}

bool Pipeline::give(PipelineTask* task, PipelineTask::Kind kind, const ActiveInput& input) {
  if (task == nullptr) return true;
  task->kind = kind;
  task->input = input.index;
  task->file = input.file;
  task->stream = input.stream;
  switch (kind) {
    case PipelineTask::Kind::Segment:
      // None is left when a large block's thread took the last one aside.
      if (const std::optional<std::uint64_t> segment = input.file->giveSegment()) {
        task->segment = *segment;
      } else {
        *task = {};
        return false;
      }
      break;
    default:
      break;
  }
  return true;
}

bool Pipeline::giveConversion(PipelineTask* task) {
  if (task == nullptr) return true;
  const auto first = conversions_.begin();
  task->kind = PipelineTask::Kind::Convert;
  task->input = first->first.first;
  task->conversion = std::move(first->second);
  conversions_.erase(first);
  return true;
}

bool Pipeline::runTask(PipelineTask& task, unsigned slot) {
  WorkerMemory& memory = memories_[slot];
  try {
    if (options_.beforeTask) options_.beforeTask(pool_.threadsAtWorkWithoutLock());
    PipelineTask next = run(task, memory);
    task = std::move(next);
    keepLittle(memory.segment);
    keepLittle(memory.aside);
    return false;
  } catch (const std::bad_alloc&) {
    memory = {};
    return recover(task);
  }
}

PipelineTask Pipeline::run(PipelineTask& task, WorkerMemory& memory) {
  switch (task.kind) {
    case PipelineTask::Kind::Start:
      return start(task);
    case PipelineTask::Kind::Segment:
      convertSegment(task, memory);
      break;
    case PipelineTask::Kind::Read: {
      const bool allowed = !budget_.exhausted() || task.input <= sink_.oldestUnsettled();
      bool readOn = false;
      bool splitOffered = false;
      bytesDone_.fetch_add(
          task.stream->read(budget_, task.changed, allowed ? chunksAhead_ : 0, readOn, splitOffered),
          std::memory_order_relaxed);
      if (splitOffered) {
        const MutexLock lock(mutex_);
        pool_.wake();
      }
      if (readOn) {
        PipelineTask next;
        next.kind = PipelineTask::Kind::Read;
        next.input = task.input;
        next.stream = task.stream;
        return next;
      }
      if (PipelineTask next = followOn(task); next.kind != PipelineTask::Kind::None) return next;
      break;
    }
    case PipelineTask::Kind::Split: {
      SplitTo out(*this, task.stream);
      task.stream->split(out, budget_, task.changed);
      if (PipelineTask next = followOn(task); next.kind != PipelineTask::Kind::None) return next;
      break;
    }
    case PipelineTask::Kind::Convert:
      convert(*task.conversion, task.changed);
      break;
    case PipelineTask::Kind::None:
      return {};
  }
  // The input's last task closes it, however it ended.
  const MutexLock lock(mutex_);
  closeIfDone(task.input);
  return {};
}

PipelineTask Pipeline::followOn(const PipelineTask& done) {
  // The stream's own lock decides, not the pool's: a task is given under
  // the pool's lock and begun under the stream's, as here.
  StreamInput& stream = *done.stream;
  PipelineTask next;
  // A larger stream's reads and splits go to whichever thread is free, so
  // that the thread that reads is not held up splitting.
  if (!stream.small()) return next;
  if (done.kind == PipelineTask::Kind::Read && stream.startSplitIfWanted(true)) {
    next.kind = PipelineTask::Kind::Split;
  } else if (done.kind == PipelineTask::Kind::Split &&
             (!budget_.exhausted() || done.input <= sink_.oldestUnsettled()) &&
             stream.startReadIfWanted(chunksAhead_)) {
    next.kind = PipelineTask::Kind::Read;
  } else {
    return next;
  }
  next.input = done.input;
  next.stream = done.stream;
  return next;
}

bool Pipeline::recover(PipelineTask& task) noexcept {
  {
    const MutexLock lock(mutex_);
    // With other threads at work, a task that changed nothing is run again
    // and this thread ends, so that fewer tasks hold memory at once.
    if (!task.changed && pool_.threadsAtWork() > 1 && retry(std::move(task))) {
      task = {};
      return true;
    }
  }
  fail(task);
  task = {};
  return false;
}

bool Pipeline::retry(PipelineTask&& task) noexcept {
  try {
    retries_.push_back(std::move(task));
  } catch (const std::bad_alloc&) {
    return false;  // the task is as it was
  }
  pool_.wake();
  return true;
}

void Pipeline::fail(PipelineTask& task) noexcept {
  if (task.kind == PipelineTask::Kind::None) return;
  // The sink ends the input where its steps stop, with the message.
  sink_.failForWantOfMemory(task.input);
  const MutexLock lock(mutex_);
  switch (task.kind) {
    case PipelineTask::Kind::Start:
      admission_.closed();
      pool_.wake();
      return;
    case PipelineTask::Kind::Segment:
      task.file->fail();
      task.file->segmentEnded();
      break;
    case PipelineTask::Kind::Read:
      task.stream->readFailed();
      break;
    case PipelineTask::Kind::Split:
      task.stream->splitFailed();
      break;
    case PipelineTask::Kind::Convert:
      task.conversion->owner->chunkEnded();
      task.conversion->owner->fail();
      break;
    case PipelineTask::Kind::None:
      return;
  }
  dropConversions(task.input);
  closeIfDone(task.input);
}

void Pipeline::opened(ActiveInput input) {
  const auto at = std::lower_bound(
      active_.begin(), active_.end(), input.index,
      [](const ActiveInput& other, std::size_t index) { return other.index < index; });
  active_.insert(at, std::move(input));
}

void Pipeline::closeIfDone(std::size_t index) {
  const auto at = std::find_if(active_.begin(), active_.end(),
                               [&](const ActiveInput& input) { return input.index == index; });
  if (at == active_.end()) return;
  if (at->file ? !at->file->done() : !at->stream->done()) return;
  if (at->stream) at->stream->releaseMemory();
  active_.erase(at);
  admission_.closed();
  pool_.wake();
}

void Pipeline::dropConversions(std::size_t index) {
  for (auto at = conversions_.lower_bound(StepKey{index, 0});
       at != conversions_.end() && at->first.first == index;) {
    at->second->owner->chunkEnded();
    at = conversions_.erase(at);
  }
}

RunOutcome runPipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
                       const PipelineOptions& options) {
  Pipeline pipeline(plan, selection, report, options);
  return pipeline.run();
}

}  // namespace tabrix
