#include "pipeline/run_pipeline.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "admission.h"
#include "block_rows.h"
#include "file_input.h"
#include "input/input_source.h"
#include "input_opening.h"
#include "memory_budget.h"
#include "ordered_sink.h"
#include "pipeline/messages.h"
#include "progress_line.h"
#include "spill_store.h"
#include "stream_input.h"
#include "system/file_reading.h"
#include "system/input_files.h"
#include "table/table_head.h"
#include "thread_pool.h"
#include "thread_safety.h"

namespace tabrix {
namespace {

// A chunk of a stream waiting for its conversion.
struct Conversion {
  std::shared_ptr<StreamInput> owner;
  std::uint64_t number = 0;  // of its step
  StreamChunk chunk;
  std::string label;
  bool member = false;
  BudgetCharge charge;  // its text's memory
};

struct Task {
  enum class Kind { None, Start, Segment, Read, Split, Convert };
  Kind kind = Kind::None;
  std::size_t input = 0;
  std::shared_ptr<FileInput> file;      // Segment
  std::shared_ptr<StreamInput> stream;  // Read, Split
  std::uint64_t segment = 0;
  std::unique_ptr<Conversion> conversion;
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
  std::string spare;
  std::string aside;  // for a segment converted while a large block's part is awaited
};

using Key = std::pair<std::size_t, std::uint64_t>;  // input, number of the step

// What each thread adds to the run's memory budget: rows ahead of the
// writer, chunks and decompressors grow with the threads at work.
constexpr std::size_t kMemoryPerThread = std::size_t{8} << 20;
// A thread's memory beyond this is freed after a large block.
constexpr std::size_t kMostKeptMemory = std::size_t{8} << 20;
// A file alone has at least so many segments a thread when it can
// be, none smaller than the fewest bytes.
constexpr unsigned kSegmentsPerThread = 4;
constexpr std::size_t kFewestSegmentBytes = std::size_t{64} << 10;
// A chunk smaller than this is converted by the thread that split it off.
constexpr std::size_t kSmallChunk = std::size_t{64} << 10;

void keepLittle(std::string& memory) {
  if (memory.capacity() > kMostKeptMemory) std::string().swap(memory);
}

class Pipeline : public ThreadPool<Task>::Work {
 public:
  Pipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
           const PipelineOptions& options);

  RunOutcome run();

  bool takeTask(Task* task) override;
  bool workLeft() override;
  bool runTask(Task& task, unsigned slot) override;

 private:
  class SplitTo;

  Task run(Task& task, WorkerMemory& memory);
  // The tasks. A start returns the task that follows it on this thread:
  // the input's first segment or read.
  Task start(Task& task);
  Task startFile(Task& task, InputSource source);
  Task startStream(Task& task, InputSource source, const StreamInput::Settings& settings,
                   BudgetCharge charge);
  void convertSegment(Task& task, WorkerMemory& memory);
  // Converts a segment of the file as its own task would, for a large
  // block's thread that would otherwise wait (see SegmentAside).
  bool convertAside(const std::shared_ptr<FileInput>& file, std::string& buffer,
                    std::uint64_t awaited, bool any);
  // A chunk split off: converted here when it is small, else by the next
  // thread free.
  void convertChunk(const std::shared_ptr<StreamInput>& stream, StreamChunk chunk,
                    std::string_view label, bool member, WorkerMemory& memory);
  void convert(Conversion& conversion, WorkerMemory& memory);
  // The input ends without a row, with the message.
  void endAlone(std::size_t index, std::string failure);
  // The input waits for a free file descriptor; false when it cannot.
  bool deferForFiles(std::size_t index);

  // Memory ran out in a task: it is run again, or its input fails. True
  // when this thread is to end.
  bool recover(Task& task) noexcept;
  void fail(Task& task) noexcept;
  bool retry(Task&& task) noexcept TABRIX_REQUIRES(mutex_);

  bool give(Task* task, Task::Kind kind, const ActiveInput& input) TABRIX_REQUIRES(mutex_);
  bool giveConversion(Task* task) TABRIX_REQUIRES(mutex_);
  void opened(ActiveInput input) TABRIX_REQUIRES(mutex_);
  void closeIfDone(std::size_t index) TABRIX_REQUIRES(mutex_);
  void dropConversions(std::size_t index) TABRIX_REQUIRES(mutex_);

  const RunPlan& plan_;
  const PropertySelection& selection_;
  RunReport& report_;
  const PipelineOptions& options_;
  MemoryBudget budget_;
  SpillStore spill_;
  OrderedSink sink_;

  Mutex mutex_;
  Admission admission_ TABRIX_GUARDED_BY(mutex_);
  std::vector<ActiveInput> active_ TABRIX_GUARDED_BY(mutex_);  // in the order of the inputs
  std::map<Key, std::unique_ptr<Conversion>> conversions_ TABRIX_GUARDED_BY(mutex_);
  std::deque<Task> retries_ TABRIX_GUARDED_BY(mutex_);  // tasks to run again
  const std::uint64_t chunksAhead_;  // of a stream, split ahead of their conversion
  ThreadPool<Task> pool_;
  std::vector<WorkerMemory> memories_;  // of each thread's slot

  std::atomic<std::uint64_t> bytesDone_{0};
  std::uint64_t bytesTotal_ = 0;
  bool bytesKnown_ = true;
};

// Where a split puts its chunks and ends: numbered in the stream's order.
class Pipeline::SplitTo : public StreamInput::SplitOutput {
 public:
  SplitTo(Pipeline& pipeline, const std::shared_ptr<StreamInput>& stream, WorkerMemory& memory)
      : pipeline_(pipeline), stream_(stream), memory_(memory) {}
  void chunk(StreamChunk chunk, std::string_view label, bool member) override {
    pipeline_.convertChunk(stream_, std::move(chunk), label, member, memory_);
  }
  void end(std::unique_ptr<OutputStep> end) override {
    end->number = stream_->numberStep();
    if (!pipeline_.sink_.take(std::move(end))) stream_->fail();
  }

 private:
  Pipeline& pipeline_;
  const std::shared_ptr<StreamInput>& stream_;
  WorkerMemory& memory_;
};

Pipeline::Pipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
                   const PipelineOptions& options)
    : plan_(plan), selection_(selection), report_(report), options_(options),
      budget_(options.memoryBudget + kMemoryPerThread * std::max(1u, plan.threads)),
      sink_(plan, tableHead(selection, plan.format), report, budget_, spill_),
      admission_(plan.inputs.size(), plan.threads),
      chunksAhead_(2 * std::uint64_t{std::max(1u, plan.threads)}),
      pool_(mutex_, *this, plan.threads, options.startThread),
      memories_(pool_.slots()) {
  for (const PlannedInput& input : plan.inputs) {
    bytesTotal_ += input.size;
    if (input.size == 0) bytesKnown_ = false;  // a pipe, say
  }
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

bool Pipeline::takeTask(Task* task) {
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
      if (allowed && input.stream->readWanted(chunksAhead_)) return give(task, Task::Kind::Read, input);
      if (input.stream->splitWanted(task != nullptr)) return give(task, Task::Kind::Split, input);
    }
    if (anyConversion && conversion->first.first == input.index) return giveConversion(task);
    if (input.file && allowed && (task == nullptr ? input.file->segmentToGive()
                                                  : give(task, Task::Kind::Segment, input))) {
      return true;
    }
  }
  if (anyConversion) return giveConversion(task);
  if (!admission_.startReady(oldest, budget_)) return false;
  if (task != nullptr) {
    task->kind = Task::Kind::Start;
    task->input = admission_.takeStart();
  }
  return true;
}

bool Pipeline::give(Task* task, Task::Kind kind, const ActiveInput& input) {
  if (task == nullptr) return true;
  task->kind = kind;
  task->input = input.index;
  task->file = input.file;
  task->stream = input.stream;
  switch (kind) {
    case Task::Kind::Read:
      input.stream->startRead();
      break;
    case Task::Kind::Split:
      input.stream->startSplit();
      break;
    case Task::Kind::Segment:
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

bool Pipeline::giveConversion(Task* task) {
  if (task == nullptr) return true;
  const auto first = conversions_.begin();
  task->kind = Task::Kind::Convert;
  task->input = first->first.first;
  task->conversion = std::move(first->second);
  conversions_.erase(first);
  return true;
}

bool Pipeline::runTask(Task& task, unsigned slot) {
  WorkerMemory& memory = memories_[slot];
  try {
    if (options_.beforeTask) options_.beforeTask(pool_.threadsAtWorkWithoutLock());
    Task next = run(task, memory);
    task = std::move(next);
    keepLittle(memory.segment);
    keepLittle(memory.spare);
    keepLittle(memory.aside);
    return false;
  } catch (const std::bad_alloc&) {
    memory = {};
    return recover(task);
  }
}

Task Pipeline::run(Task& task, WorkerMemory& memory) {
  switch (task.kind) {
    case Task::Kind::Start:
      return start(task);
    case Task::Kind::Segment:
      convertSegment(task, memory);
      break;
    case Task::Kind::Read:
      bytesDone_.fetch_add(task.stream->read(budget_, task.changed), std::memory_order_relaxed);
      break;
    case Task::Kind::Split: {
      SplitTo out(*this, task.stream, memory);
      task.stream->split(out, memory.spare, task.changed);
      break;
    }
    case Task::Kind::Convert:
      convert(*task.conversion, memory);
      break;
    case Task::Kind::None:
      return {};
  }
  // The input's last task closes it, however it ended.
  const MutexLock lock(mutex_);
  closeIfDone(task.input);
  return {};
}

bool Pipeline::recover(Task& task) noexcept {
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

bool Pipeline::retry(Task&& task) noexcept {
  try {
    retries_.push_back(std::move(task));
  } catch (const std::bad_alloc&) {
    return false;  // the task is as it was
  }
  pool_.wake();
  return true;
}

void Pipeline::fail(Task& task) noexcept {
  if (task.kind == Task::Kind::None) return;
  // The sink ends the input where its steps stop, with the message.
  sink_.failForWantOfMemory(task.input);
  const MutexLock lock(mutex_);
  switch (task.kind) {
    case Task::Kind::Start:
      admission_.closed();
      pool_.wake();
      return;
    case Task::Kind::Segment:
      task.file->fail();
      task.file->segmentEnded();
      break;
    case Task::Kind::Read:
      task.stream->readFailed();
      break;
    case Task::Kind::Split:
      task.stream->splitFailed();
      break;
    case Task::Kind::Convert:
      task.conversion->owner->chunkEnded();
      task.conversion->owner->fail();
      break;
    case Task::Kind::None:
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
  for (auto at = conversions_.lower_bound(Key{index, 0});
       at != conversions_.end() && at->first.first == index;) {
    at->second->owner->chunkEnded();
    at = conversions_.erase(at);
  }
}

Task Pipeline::start(Task& task) {
  const std::size_t index = task.input;
  const PlannedInput& planned = plan_.inputs[index];
  OpenedInput opened = openInput(planned);
  if (!opened.file.isOpen()) {
    if (opened.shortOfFiles && deferForFiles(index)) return {};
    endAlone(index, std::move(opened.failure));
    return {};
  }
  // An input's own table is opened once the input is, so that a missing
  // input never touches its table; and before a byte is read, which may
  // wait long.
  const bool ownTable = plan_.mode == TableMode::OnePerInput;
  if (ownTable) {
    int error = 0;
    if (std::string failure = sink_.open(planned.table, error); !failure.empty()) {
      if (shortOfFiles(error) && deferForFiles(index)) return {};
      endAlone(index, std::move(failure));
      return {};
    }
    task.changed = true;
  }
  // What a pipe gives is split at once, as the next read may wait for long;
  // and a pipe cannot be opened again without losing what was read.
  const bool regular = identifyOpenFile(opened.file).regular;
  const int descriptor = opened.file.descriptor();
  InputSource source = openSource(std::move(opened.file));
  // A decompressor that would take the run past its memory budget waits
  // until the inputs before it are done, but for the oldest one, which
  // never waits.
  BudgetCharge charge;
  if (const std::size_t memory = source.memory; memory > 0) {
    bool admitted = false;
    {
      const MutexLock lock(mutex_);
      admitted = admission_.admitMemory(index, memory, sink_.oldestUnsettled(), regular, budget_);
    }
    if (!admitted) {
      if (ownTable) sink_.close(planned.table);
      return {};
    }
    charge = BudgetCharge(budget_, memory);
  }
  if (source.kind == InputSource::Kind::File) return startFile(task, std::move(source));
  return startStream(task, std::move(source),
                     {.readBytes = options_.readBytes, .chunkBytes = options_.chunkBytes,
                      .mayWait = !regular, .descriptor = descriptor},
                     std::move(charge));
}

Task Pipeline::startFile(Task& task, InputSource source) {
  const std::size_t index = task.input;
  const PlannedInput& planned = plan_.inputs[index];
  if (source.size == 0) {
    // A file holds no line exactly when it holds no byte.
    endAlone(index, messages::fill(messages::kAuxNoLines, {.file = planned.name}));
    return {};
  }
  // A file alone of a few segments has smaller ones, so that every thread has
  // a share of it; but a segment stays large enough to be worth a task.
  // Many files share the threads as they are.
  std::size_t segmentBytes = options_.segmentBytes;
  if (plan_.inputs.size() == 1) {
    const auto finer = static_cast<std::size_t>(
        source.size / (std::uint64_t{kSegmentsPerThread} * plan_.threads + 1));
    segmentBytes =
        std::max(std::min(segmentBytes, kFewestSegmentBytes), std::min(segmentBytes, finer));
  }
  auto file = std::make_shared<FileInput>(index, planned.name, std::move(source), segmentBytes,
                                          options_.largeBlockBytes);
  Task first;
  first.kind = Task::Kind::Segment;
  first.input = index;
  first.file = file;
  first.segment = *file->giveSegment();
  // The input's end is known already: it follows its last segment.
  std::unique_ptr<OutputStep> end = file->endStep();
  task.changed = true;
  sink_.take(std::move(end));
  const MutexLock lock(mutex_);
  opened({index, std::move(file), nullptr});
  return first;
}

Task Pipeline::startStream(Task& task, InputSource source, const StreamInput::Settings& settings,
                           BudgetCharge charge) {
  const std::size_t index = task.input;
  auto stream = std::make_shared<StreamInput>(index, plan_.inputs[index].name, std::move(source),
                                              settings, std::move(charge));
  stream->startRead();
  Task first;
  first.kind = Task::Kind::Read;
  first.input = index;
  first.stream = stream;
  const MutexLock lock(mutex_);
  opened({index, nullptr, std::move(stream)});
  return first;
}

void Pipeline::endAlone(std::size_t index, std::string failure) {
  auto end = std::make_unique<OutputStep>();
  end->input = index;
  end->kind = OutputStep::Kind::InputEnd;
  end->endsUnit = true;
  end->failure = std::move(failure);
  sink_.take(std::move(end));
  const MutexLock lock(mutex_);
  admission_.closed();
  pool_.wake();
}

bool Pipeline::deferForFiles(std::size_t index) {
  const MutexLock lock(mutex_);
  return admission_.deferForFiles(index);
}

void Pipeline::convertSegment(Task& task, WorkerMemory& memory) {
  FileInput& file = *task.file;
  // On one thread there is no one to wait for, and the block's thread
  // reads the segments itself.
  SegmentAside aside;
  if (plan_.threads > 1) {
    aside = [this, &task, &memory](std::uint64_t awaited, bool any) {
      return convertAside(task.file, memory.aside, awaited, any);
    };
  }
  std::unique_ptr<OutputStep> step =
      file.convert(task.segment, selection_, plan_.format, memory.segment, aside, false);
  bytesDone_.fetch_add(file.segmentSize(task.segment), std::memory_order_relaxed);
  task.changed = true;
  if (!sink_.take(std::move(step))) file.fail();
  file.segmentEnded();
}

bool Pipeline::convertAside(const std::shared_ptr<FileInput>& file, std::string& buffer,
                            std::uint64_t awaited, bool any) {
  if (budget_.exhausted() && file->index() > sink_.oldestUnsettled()) return false;
  const std::optional<std::uint64_t> segment =
      file->giveSegment(any ? std::nullopt : std::optional<std::uint64_t>(awaited));
  if (!segment) return false;
  Task task;
  task.kind = Task::Kind::Segment;
  task.input = file->index();
  task.file = file;
  task.segment = *segment;
  std::unique_ptr<OutputStep> step;
  try {
    step = file->convert(*segment, selection_, plan_.format, buffer, {}, true);
  } catch (const std::bad_alloc&) {
    std::string().swap(buffer);
  }
  if (step) {
    bytesDone_.fetch_add(file->segmentSize(*segment), std::memory_order_relaxed);
    if (!sink_.take(std::move(step))) file->fail();
    file->segmentEnded();
    return true;
  }
  // A large block begins in it, or memory ran out: the segment is left to
  // a task of its own, run again from its start.
  bool retried = false;
  {
    const MutexLock lock(mutex_);
    retried = retry(std::move(task));
  }
  if (!retried) fail(task);
  return true;
}

void Pipeline::convertChunk(const std::shared_ptr<StreamInput>& stream, StreamChunk chunk,
                            std::string_view label, bool member, WorkerMemory& memory) {
  auto conversion = std::make_unique<Conversion>();
  conversion->owner = stream;
  conversion->label = label;
  conversion->member = member;
  conversion->charge = BudgetCharge(budget_, chunk.text.capacity());
  conversion->chunk = std::move(chunk);
  conversion->number = stream->numberStep();
  stream->chunkWaits();
  // A small chunk (an archive of many small aux files gives them) is
  // converted here at once: handing it to another thread would cost more
  // than converting it.
  if (conversion->chunk.text.size() < kSmallChunk) return convert(*conversion, memory);
  const MutexLock lock(mutex_);
  const Key key{stream->index(), conversion->number};
  conversions_.emplace(key, std::move(conversion));
}

void Pipeline::convert(Conversion& conversion, WorkerMemory& memory) {
  BlockRows rows(selection_, conversion.label, plan_.format);
  rows.setRunLineBefore(conversion.chunk.runLineBefore);
  rows.addBlocks(conversion.chunk.text, conversion.chunk.last ? -1 : conversion.chunk.molecules);
  auto step = std::make_unique<OutputStep>();
  step->input = conversion.owner->index();
  step->number = conversion.number;
  step->member = conversion.member;
  rows.moveTo(*step);
  // From here on nothing fails. The chunk's memory serves for the next
  // chunk this thread splits off.
  conversion.charge.release();
  if (conversion.chunk.text.capacity() <= kMostKeptMemory) {
    conversion.chunk.text.clear();
    memory.spare = std::move(conversion.chunk.text);
  }
  if (!sink_.take(std::move(step))) conversion.owner->fail();
  conversion.owner->chunkEnded();
}

}  // namespace

RunOutcome runPipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
                       const PipelineOptions& options) {
  Pipeline pipeline(plan, selection, report, options);
  return pipeline.run();
}

}  // namespace tabrix
