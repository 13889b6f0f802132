#include "pipeline/run_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "block_rows.h"
#include "file_segments.h"
#include "input/content_kind.h"
#include "input/input_source.h"
#include "input_messages.h"
#include "memory_budget.h"
#include "ordered_sink.h"
#include "pipeline/messages.h"
#include "progress_line.h"
#include "spill_store.h"
#include "stream_chunks.h"
#include "stream_reader.h"
#include "system/file_reading.h"
#include "system/byte_reader.h"
#include "system/file_reading.h"
#include "system/input_files.h"
#include "system/system_errors.h"
#include "table/table_head.h"

namespace tabrix {
namespace {

using Key = std::pair<std::size_t, std::uint64_t>;  // input, step

// A started input: a regular file read in segments, or a stream that one
// thread at a time reads on.
struct Input {
  std::size_t index = 0;
  InputSource source;
  std::unique_ptr<BlockParts> parts;  // of its large blocks, while they are taken
  std::unique_ptr<FileSegments> segments;
  std::uint64_t segmentCount = 0;
  std::uint64_t nextSegment = 0;
  std::uint64_t segmentsRunning = 0;
  // A stream: one thread reads its steps, another cuts what was read.
  std::unique_ptr<StreamReader> reader;
  bool reading = false;
  bool readerDone = false;
  std::deque<StreamReader::Step> read;   // read and not yet cut
  std::size_t readBytes = 0;             // their bytes
  bool mayWait = false;  // a pipe, FIFO or terminal, whose reads may wait long
  int descriptor = -1;   // of the file its source reads
  // A stream that pauses has its whole blocks cut at once, so that their
  // rows do not wait for the chunk to fill; once for each pause.
  bool cutWhole = false;
  bool pauseSeen = false;  // since the file last gave bytes
  std::vector<std::string> spareBytes;   // memory of pieces cut, for the next reads
  bool cutting = false;
  std::optional<StreamChunks> chunks;    // of the aux file being cut
  std::string label;
  bool member = false;
  std::uint64_t nextStep = 0;       // steps given to the sink
  std::uint64_t chunksWaiting = 0;  // cut and not yet converted
  std::uint64_t bytesCounted = 0;   // of the file, shown as progress
  // Of the run's budget: what its decompressor and archive reader hold,
  // and what its archive member's decompressor holds.
  std::size_t charged = 0;
  std::size_t memberCharged = 0;
};

// A chunk of a stream waiting to be converted.
struct Conversion {
  std::shared_ptr<Input> owner;
  std::size_t input = 0;
  std::uint64_t step = 0;
  StreamChunk chunk;
  std::string label;
  bool member = false;
  std::size_t charged = 0;
};

struct Task {
  enum class Kind { None, Start, Segment, Read, Cut, Convert };
  Kind kind = Kind::None;
  std::size_t start = 0;
  std::shared_ptr<Input> input;
  std::uint64_t segment = 0;
  std::unique_ptr<Conversion> conversion;
};

// What a thread keeps from one task to the next: memory for the bytes it
// reads, so that most tasks need none of their own.
struct WorkerMemory {
  std::string segment;
  std::string spare;
  std::string aside;  // for a segment converted while a large block's part is awaited
};

// What each thread adds to the run's memory budget: rows ahead of the
// writer, chunks and decompressors grow with the threads at work.
constexpr std::size_t kMemoryPerThread = std::size_t{8} << 20;
// A thread's memory beyond this is given back after a large block.
constexpr std::size_t kMostKeptMemory = std::size_t{8} << 20;
constexpr auto kProgressEvery = std::chrono::milliseconds(250);
// A file alone is cut into at least so many segments a thread when it can
// be, none smaller than the fewest bytes.
constexpr unsigned kSegmentsPerThread = 4;
constexpr std::size_t kFewestSegmentBytes = std::size_t{64} << 10;
// A stream that gives no byte for this long (in milliseconds) is taken to
// pause.
constexpr int kPause = 10;
// Pieces of a stream read ahead of the thread that cuts them.
constexpr std::size_t kPiecesAhead = 4;
// A chunk smaller than this is converted by the thread that cut it.
constexpr std::size_t kSmallChunk = std::size_t{64} << 10;

bool shortOfFiles(int error) { return error == EMFILE || error == ENFILE; }

void takeRows(RowsPiece& piece, BlockRows& rows, std::string_view label) {
  piece.rowCount = rows.rowCount();
  piece.rows = rows.takeRows();
  piece.marked = rows.marked();
  piece.jobs = std::move(rows.jobs());
  if (!piece.jobs.empty()) piece.label = label;
  piece.runLineBefore = rows.runLineBefore();
}

class Pipeline {
 public:
  Pipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
           const PipelineOptions& options)
      : plan_(plan), selection_(selection), report_(report), options_(options),
        budget_(options.memoryBudget + kMemoryPerThread * std::max(1u, plan.threads)),
        sink_(plan, tableHead(selection, plan.format), report, budget_, spill_),
        mostWorkers_(std::max(1u, plan.threads)),
        mostOpen_(std::max<std::size_t>(4, 2 * std::size_t{mostWorkers_})),
        readAhead_(2 * std::uint64_t{mostWorkers_}) {
    for (const PlannedInput& input : plan.inputs) {
      bytesTotal_ += input.size;
      if (input.size == 0) bytesKnown_ = false;  // a pipe, say
    }
  }

  RunOutcome run();

 private:
  void work(bool calling);
  // Under mutex_: takes the next task into task; with task null, only
  // tells whether there is one.
  bool nextTask(Task* task);
  void startWorkerIfUseful();
  bool workLeft() const;
  // Runs a task; returns the task that follows at once on this thread (an
  // input's first segment or read after its start), if any.
  Task runTask(Task& task, WorkerMemory& memory);
  void failTask(Task& task);
  Task startInput(std::size_t index);
  // Puts off an input's start for want of file descriptors; false when it
  // is the only input open, which then fails.
  bool deferStart(std::size_t index);
  void readOn(const std::shared_ptr<Input>& input);
  void cutRead(const std::shared_ptr<Input>& input, WorkerMemory& memory);
  void cutChunks(const std::shared_ptr<Input>& input, WorkerMemory& memory);
  // Converts a chunk cut, here when it is small, else by the next thread free.
  void convertChunk(const std::shared_ptr<Input>& input, StreamChunk chunk, WorkerMemory& memory);
  // Converts a segment in buffer; aside, when given, is for the segments
  // converted meanwhile should it hold a large block. Without it, the
  // segment is one converted aside.
  void convertSegmentOf(const std::shared_ptr<Input>& input, std::uint64_t segment,
                        std::string& buffer, std::string* aside);
  // Under mutex_: gives a segment's task back, to be run again.
  void giveBack(const std::shared_ptr<Input>& input, std::uint64_t segment);
  // Converts a segment of the input in buffer, as a large block's thread
  // does rather than wait for a part of the block (see SegmentAside).
  bool convertSegmentAside(const std::shared_ptr<Input>& input, std::string& buffer,
                           std::uint64_t awaited, bool any);
  void convert(Conversion& conversion, WorkerMemory& memory);
  void endInputAlone(std::size_t index, std::string failure);
  void inputOpened(const std::shared_ptr<Input>& input);
  void inputClosed(Input& input);
  // Under mutex_: wakes one waiting thread when there is a task for it.
  // A thread that takes a task wakes the next one in this way, and a thread
  // that ends a task looks for the next itself: work spreads over the
  // threads as fast as it comes, and a run of small steps stays on one.
  void wake() {
    if (idle_ > 0 && nextTask(nullptr)) changed_.notify_one();
  }

  const RunPlan& plan_;
  const PropertySelection& selection_;
  RunReport& report_;
  const PipelineOptions& options_;
  MemoryBudget budget_;
  SpillStore spill_;
  OrderedSink sink_;

  std::mutex mutex_;
  // Wakes a waiting thread when work may be there: one at a time, each
  // woken thread waking the next once it has a task, so that a task does
  // not wake every thread.
  std::condition_variable changed_;
  std::condition_variable progressWake_;
  std::size_t nextToStart_ = 0;
  // Inputs whose start waits for a free file descriptor, or for the memory
  // their decompressor needs (0 when it is a descriptor they wait for).
  struct DeferredStart {
    std::size_t index = 0;
    std::size_t memory = 0;
    bool operator<(const DeferredStart& other) const { return index < other.index; }
  };
  std::deque<DeferredStart> deferredStarts_;
  std::deque<std::shared_ptr<Input>> active_;  // started and still reading, in order
  std::map<Key, std::unique_ptr<Conversion>> conversions_;
  std::deque<Task> retries_;  // tasks given back when memory ran out
  unsigned workers_ = 1;      // the calling thread too
  unsigned idle_ = 0;
  unsigned running_ = 0;  // tasks being run
  unsigned mostWorkers_;
  std::size_t open_ = 0;  // inputs started and not yet read whole
  std::size_t mostOpen_;
  std::uint64_t readAhead_;  // chunks of a stream cut ahead of their conversion
  std::vector<std::thread> threads_;
  bool finished_ = false;

  std::atomic<unsigned> workersAtWork_{1};  // workers_, read without the lock
  std::atomic<std::uint64_t> bytesDone_{0};
  std::uint64_t bytesTotal_ = 0;
  bool bytesKnown_ = true;
};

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
      return {.anyFailed = true, .jobs = {}};
    }
  }
  std::thread progress;
  ProgressLine line(stderr);
  if (options_.showProgress && line.enabled()) {
    progress = std::thread([this, &line] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!finished_) {
        const auto due = std::chrono::steady_clock::now() + kProgressEvery;
        progressWake_.wait_until(lock, due, [&] { return finished_; });
        if (finished_) break;
        const Progress now{bytesDone_.load(), bytesKnown_ ? bytesTotal_ : 0, sink_.inputsSettled(),
                           plan_.inputs.size(), sink_.rowsWritten()};
        line.update(now);
      }
      line.erase();
    });
  }
  work(true);
  for (std::thread& thread : threads_) thread.join();
  if (progress.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    progressWake_.notify_all();
    progress.join();
  }
  return {sink_.anyFailed(), sink_.jobCounts()};
}

bool Pipeline::workLeft() const {
  return nextToStart_ < plan_.inputs.size() || !deferredStarts_.empty() || !active_.empty() ||
         !conversions_.empty() || !retries_.empty() || running_ > 0;
}

void Pipeline::work(bool calling) {
  WorkerMemory memory;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Task task;
    if (nextTask(&task)) {
      ++running_;
      startWorkerIfUseful();
      wake();
      lock.unlock();
      bool retire = false;
      try {
        for (;;) {
          task = runTask(task, memory);
          if (task.kind == Task::Kind::None) break;
          // The task that follows on this thread (an input's first segment
          // or read, after its start) comes with others for more threads.
          const std::lock_guard<std::mutex> again(mutex_);
          startWorkerIfUseful();
          wake();
        }
      } catch (const std::bad_alloc&) {
        // Memory ran out: with other threads at work, this one gives its
        // task back and stops, so that fewer tasks hold memory at once;
        // the last thread fails the input its task was for.
        lock.lock();
        if (workers_ > 1) {
          retries_.push_back(std::move(task));
          mostWorkers_ = std::max(1u, workers_ - 1);
          retire = true;
        } else {
          lock.unlock();
          failTask(task);
          lock.lock();
        }
        lock.unlock();
        memory = {};
      }
      if (memory.segment.capacity() > kMostKeptMemory) std::string().swap(memory.segment);
      if (memory.spare.capacity() > kMostKeptMemory) std::string().swap(memory.spare);
      if (memory.aside.capacity() > kMostKeptMemory) std::string().swap(memory.aside);
      lock.lock();
      --running_;
      if (retire) {
        --workers_;
        workersAtWork_.store(workers_, std::memory_order_relaxed);
        changed_.notify_all();
        // The calling thread, which runs the end of the run, waits for it.
        if (calling) changed_.wait(lock, [&] { return !workLeft(); });
        return;
      }
      continue;
    }
    if (!workLeft()) {
      changed_.notify_all();  // every thread ends
      return;
    }
    ++idle_;
    changed_.wait(lock);
    --idle_;
  }
}

bool Pipeline::nextTask(Task* task) {
  // With task null, only whether there is one; with it, the task is taken.
  if (!retries_.empty()) {
    if (task == nullptr) return true;
    *task = std::move(retries_.front());
    retries_.pop_front();
    return true;
  }
  // The oldest input is never held up: every table waits for it.
  const std::size_t oldest = sink_.oldestUnsettled();
  const bool roomy = !budget_.exhausted();
  auto conversion = conversions_.begin();
  const auto convertNext = [&] {
    if (task == nullptr) return true;
    task->kind = Task::Kind::Convert;
    task->conversion = std::move(conversion->second);
    conversions_.erase(conversion);
    return true;
  };
  const auto take = [&](Task::Kind kind, const std::shared_ptr<Input>& input) {
    if (task == nullptr) return true;
    task->kind = kind;
    task->input = input;
    switch (kind) {
      case Task::Kind::Read:
        input->reading = true;
        break;
      case Task::Kind::Cut:
        input->cutting = true;
        break;
      case Task::Kind::Segment:
        task->segment = input->nextSegment++;
        ++input->segmentsRunning;
        break;
      default:
        break;
    }
    return true;
  };
  // Oldest first: a stream is read on ahead of its conversions, so that
  // the threads that convert always find work.
  for (const std::shared_ptr<Input>& input : active_) {
    if (conversion != conversions_.end() && conversion->first.first < input->index) {
      return convertNext();
    }
    const bool allowed = roomy || input->index == oldest;
    if (input->reader && !input->reading && !input->readerDone && allowed && !input->cutWhole &&
        input->read.size() < kPiecesAhead && input->chunksWaiting < readAhead_) {
      return take(Task::Kind::Read, input);
    }
    // Another thread is woken to cut only for a backlog worth it: steps of
    // small aux files are cut by the thread that reads them.
    if (input->reader && !input->cutting && (!input->read.empty() || input->cutWhole) &&
        (task != nullptr || input->readBytes >= options_.pieceBytes / 2 ||
         input->read.size() >= kPiecesAhead || input->readerDone || input->cutWhole)) {
      return take(Task::Kind::Cut, input);
    }
    if (conversion != conversions_.end() && conversion->first.first == input->index) {
      return convertNext();
    }
    if (input->nextSegment < input->segmentCount && allowed) {
      return take(Task::Kind::Segment, input);
    }
  }
  if (conversion != conversions_.end()) return convertNext();
  if (open_ >= mostOpen_) return false;
  std::size_t index = 0;
  std::size_t memory = 0;
  if (!deferredStarts_.empty()) {
    index = deferredStarts_.front().index;
    memory = deferredStarts_.front().memory;
  } else if (nextToStart_ < plan_.inputs.size()) {
    index = nextToStart_;
  } else {
    return false;
  }
  if (index != oldest && (!roomy || budget_.used() + memory > budget_.limit())) return false;
  if (task == nullptr) return true;
  if (!deferredStarts_.empty()) {
    deferredStarts_.pop_front();
  } else {
    ++nextToStart_;
  }
  ++open_;
  task->kind = Task::Kind::Start;
  task->start = index;
  return true;
}

void Pipeline::startWorkerIfUseful() {
  // Only when there is more work than the threads at it.
  if (idle_ > 0 || workers_ >= mostWorkers_ || !nextTask(nullptr)) return;
  try {
    if (options_.startThread) {
      threads_.push_back(options_.startThread([this] { work(false); }));
    } else {
      threads_.emplace_back([this] { work(false); });
    }
    ++workers_;
    workersAtWork_.store(workers_, std::memory_order_relaxed);
  } catch (const std::exception&) {
    // No thread can start: the run goes on with those it has.
    mostWorkers_ = workers_;
  }
}

Task Pipeline::runTask(Task& task, WorkerMemory& memory) {
  if (options_.beforeTask) options_.beforeTask(workersAtWork_.load(std::memory_order_relaxed));
  switch (task.kind) {
    case Task::Kind::Start:
      return startInput(task.start);
    case Task::Kind::Segment:
      convertSegmentOf(task.input, task.segment, memory.segment, &memory.aside);
      break;
    case Task::Kind::Read:
      readOn(task.input);
      break;
    case Task::Kind::Cut:
      cutRead(task.input, memory);
      break;
    case Task::Kind::Convert:
      convert(*task.conversion, memory);
      break;
    case Task::Kind::None:
      break;
  }
  return {};
}

void Pipeline::failTask(Task& task) {
  const auto outOfMemory = [&](std::size_t input) {
    return messages::fill(messages::kOutOfMemory, {.file = plan_.inputs[input].name});
  };
  auto piece = std::make_unique<RowsPiece>();
  switch (task.kind) {
    case Task::Kind::Start:
      endInputAlone(task.start, outOfMemory(task.start));
      return;
    case Task::Kind::Segment:
      piece->input = task.input->index;
      piece->step = task.segment;
      piece->failure = outOfMemory(piece->input);
      sink_.take(std::move(piece));
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        --task.input->segmentsRunning;
        inputClosed(*task.input);
      }
      return;
    case Task::Kind::Read: {
      // The stream cannot be read on: it ends here, its aux file failed.
      StreamReader::Step end;
      end.kind = StreamReader::Step::Kind::End;
      end.piece = std::move(piece);
      end.piece->kind = RowsPiece::Kind::InputEnd;
      end.piece->endsUnit = true;
      end.piece->failure = outOfMemory(task.input->index);
      const std::lock_guard<std::mutex> lock(mutex_);
      task.input->read.push_back(std::move(end));
      task.input->reading = false;
      task.input->readerDone = true;
      wake();
      return;
    }
    case Task::Kind::Cut: {
      // What is left of the stream is not cut: it ends here.
      piece->input = task.input->index;
      piece->kind = RowsPiece::Kind::InputEnd;
      piece->endsUnit = true;
      piece->failure = outOfMemory(piece->input);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        piece->step = task.input->nextStep++;
        task.input->read.clear();
        task.input->cutting = false;
        task.input->readerDone = true;
        inputClosed(*task.input);
      }
      sink_.take(std::move(piece));
      return;
    }
    case Task::Kind::Convert:
      piece->input = task.conversion->input;
      piece->step = task.conversion->step;
      piece->failure = outOfMemory(piece->input);
      budget_.giveBack(task.conversion->charged);
      sink_.take(std::move(piece));
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        --task.conversion->owner->chunksWaiting;
      }
      return;
    case Task::Kind::None:
      return;
  }
}

void Pipeline::endInputAlone(std::size_t index, std::string failure) {
  auto piece = std::make_unique<RowsPiece>();
  piece->input = index;
  piece->kind = RowsPiece::Kind::InputEnd;
  piece->endsUnit = true;
  piece->failure = std::move(failure);
  sink_.take(std::move(piece));
  const std::lock_guard<std::mutex> lock(mutex_);
  --open_;
}

Task Pipeline::startInput(std::size_t index) {
  const PlannedInput& planned = plan_.inputs[index];
  const auto aux = [&](std::string_view message, std::string_view reason = {}) {
    return messages::fill(message, {.file = planned.name, .reason = reason});
  };
  FileHandle file;
  if (planned.standardInput) {
    file = openStandardInput();
  } else {
    if (!fileExists(planned.name)) {
      endInputAlone(index, aux(messages::kAuxMissing));
      return {};
    }
    int error = 0;
    file = openForReading(planned.name, error);
    if (!file.isOpen()) {
      if (shortOfFiles(error) && deferStart(index)) return {};
      endInputAlone(index, identifyFile(planned.name).directory ? aux(messages::kAuxIsDirectory)
                           : classifyOpenError(error) == OpenFailure::General && !shortOfFiles(error)
                               ? aux(messages::kAuxUnavailable)
                               : aux(messages::kAuxCannotOpen, systemErrorText(error)));
      return {};
    }
  }
  // An input's own table is opened once the input is, so that a missing
  // input never touches its table.
  if (plan_.mode == TableMode::OnePerInput) {
    int error = 0;
    if (std::string failure = sink_.open(planned.table, error); !failure.empty()) {
      if (shortOfFiles(error) && deferStart(index)) return {};
      endInputAlone(index, std::move(failure));
      return {};
    }
  }
  auto input = std::make_shared<Input>();
  input->index = index;
  // What a pipe gives is cut at once, as the next read may wait for long.
  input->mayWait = !identifyOpenFile(file).regular;
  input->descriptor = file.descriptor();
  input->source = openSource(std::move(file));
  // A decompressor that would take the run past its memory budget waits
  // until the inputs before it are done, but for the oldest one, which
  // never waits.
  if (const std::size_t memory = input->source.memory; memory > 0) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (index != sink_.oldestUnsettled() && budget_.used() + memory > budget_.limit()) {
      --open_;
      deferredStarts_.push_back({index, memory});
      std::sort(deferredStarts_.begin(), deferredStarts_.end());
      return {};
    }
    budget_.take(memory);
    input->charged = memory;
  }
  if (input->source.kind == InputSource::Kind::File) {
    if (input->source.size == 0) {
      // A file holds no line exactly when it holds no byte.
      endInputAlone(index, aux(messages::kAuxNoLines));
      return {};
    }
    // A file alone of a few segments is cut finer, so that every thread has
    // a share of it; but a segment stays large enough to be worth a task.
    // Many files share the threads as they are.
    std::size_t segmentBytes = options_.segmentBytes;
    if (plan_.inputs.size() == 1) {
      const auto finer = static_cast<std::size_t>(
          input->source.size / (std::uint64_t{kSegmentsPerThread} * plan_.threads + 1));
      segmentBytes = std::max(std::min(segmentBytes, kFewestSegmentBytes),
                              std::min(segmentBytes, finer));
    }
    input->segments = std::make_unique<FileSegments>(
        FileSegments{input->source.file, input->source.start, input->source.size, segmentBytes,
                     options_.largeBlockBytes});
    input->segmentCount = input->segments->count();
    input->parts = std::make_unique<BlockParts>(input->segmentCount);
    input->segments->parts = input->parts.get();
    // The input's end is known already: it follows its last segment.
    auto end = std::make_unique<RowsPiece>();
    end->input = index;
    end->step = input->segmentCount;
    end->kind = RowsPiece::Kind::InputEnd;
    end->endsUnit = true;
    end->whenNoRow = noMoleculeMessage(planned.name, input->source.firstBytes);
    if (endsLinesWithCarriageReturnsAlone(input->source.firstBytes)) {
      end->notes.push_back(
          messages::fill(messages::kAuxCarriageReturnLines, {.file = planned.name}));
    }
    sink_.take(std::move(end));
    // Its first segment follows on this thread.
    Task first;
    first.kind = Task::Kind::Segment;
    first.input = input;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      input->nextSegment = 1;
      input->segmentsRunning = 1;
      inputOpened(input);
    }
    return first;
  }
  input->reader =
      std::make_unique<StreamReader>(std::move(input->source), planned.name, options_.pieceBytes);
  Task first;
  first.kind = Task::Kind::Read;
  first.input = input;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    input->reading = true;
    inputOpened(input);
  }
  return first;
}

bool Pipeline::deferStart(std::size_t index) {
  // Too many files open at once: fewer inputs are read at a time, and this
  // one waits its turn, unless it is the only one open.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (open_ <= 1) return false;
  --open_;
  mostOpen_ = std::max<std::size_t>(1, open_);
  deferredStarts_.push_front({index, 0});
  std::sort(deferredStarts_.begin(), deferredStarts_.end());
  return true;
}

void Pipeline::inputOpened(const std::shared_ptr<Input>& input) {
  const auto at = std::lower_bound(
      active_.begin(), active_.end(), input->index,
      [](const std::shared_ptr<Input>& other, std::size_t index) { return other->index < index; });
  active_.insert(at, input);
}

void Pipeline::inputClosed(Input& input) {
  const bool done = input.reader ? input.readerDone && input.read.empty() && !input.cutting
                                 : input.nextSegment == input.segmentCount &&
                                       input.segmentsRunning == 0;
  if (!done) return;
  const auto at = std::find_if(active_.begin(), active_.end(),
                               [&](const std::shared_ptr<Input>& other) { return other.get() == &input; });
  if (at == active_.end()) return;
  active_.erase(at);
  --open_;
  budget_.giveBack(input.charged + input.memberCharged);
  input.charged = 0;
  input.memberCharged = 0;
  wake();
}

void Pipeline::convertSegmentOf(const std::shared_ptr<Input>& input, std::uint64_t segment,
                                std::string& buffer, std::string* aside) {
  const PlannedInput& planned = plan_.inputs[input->index];
  BlockRows rows(selection_, planned.name, plan_.format);
  ReadFailure failure;
  // On one thread there is no one to wait for, and the block's thread
  // reads the segments itself.
  SegmentAside convertAside;
  if (aside != nullptr && plan_.threads > 1) {
    convertAside = [&](std::uint64_t awaited, bool any) {
      return convertSegmentAside(input, *aside, awaited, any);
    };
  }
  const SegmentEnd end = convertSegment(*input->segments, segment, rows, buffer, failure,
                                        convertAside, aside == nullptr);
  if (end == SegmentEnd::LeftToItsTask) {
    const std::lock_guard<std::mutex> lock(mutex_);
    giveBack(input, segment);
    return;
  }
  auto piece = std::make_unique<RowsPiece>();
  piece->input = input->index;
  piece->step = segment;
  if (end == SegmentEnd::Failed) piece->failure = inputFailureMessage(planned.name, failure);
  takeRows(*piece, rows, planned.name);
  const std::uint64_t segmentBytes = input->segments->segmentBytes;
  bytesDone_.fetch_add(std::min(segmentBytes, input->source.size - segment * segmentBytes),
                       std::memory_order_relaxed);
  sink_.take(std::move(piece));
  const std::lock_guard<std::mutex> lock(mutex_);
  --input->segmentsRunning;
  inputClosed(*input);
}

bool Pipeline::convertSegmentAside(const std::shared_ptr<Input>& input, std::string& buffer,
                                   std::uint64_t awaited, bool any) {
  std::uint64_t segment = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool allowed = !budget_.exhausted() || input->index == sink_.oldestUnsettled();
    if (input->nextSegment >= input->segmentCount || !allowed) return false;
    if (!any && input->nextSegment != awaited) return false;
    segment = input->nextSegment++;
    ++input->segmentsRunning;
  }
  try {
    convertSegmentOf(input, segment, buffer, nullptr);
  } catch (const std::bad_alloc&) {
    // Given back, as a task is by a thread that runs out of memory.
    std::string().swap(buffer);
    const std::lock_guard<std::mutex> lock(mutex_);
    giveBack(input, segment);
  }
  return true;
}

void Pipeline::giveBack(const std::shared_ptr<Input>& input, std::uint64_t segment) {
  // Still counted among the input's segments at work.
  Task task;
  task.kind = Task::Kind::Segment;
  task.input = input;
  task.segment = segment;
  retries_.push_back(std::move(task));
  wake();
}

void Pipeline::readOn(const std::shared_ptr<Input>& input) {
  // Before a read that would wait, what was read is cut whole.
  if (input->mayWait && !input->pauseSeen && readWouldWait(input->descriptor, kPause)) {
    const std::lock_guard<std::mutex> lock(mutex_);
    input->reading = false;
    input->pauseSeen = true;
    input->cutWhole = true;
    return;
  }
  std::string spare;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!input->spareBytes.empty()) {
      spare = std::move(input->spareBytes.back());
      input->spareBytes.pop_back();
    }
  }
  StreamReader::Step step = input->reader->next(spare);
  const std::size_t memberMemory = step.kind == StreamReader::Step::Kind::UnitStart ? step.memory : 0;
  const std::uint64_t read = input->reader->fileBytesRead();
  bytesDone_.fetch_add(read - input->bytesCounted, std::memory_order_relaxed);
  if (read > input->bytesCounted) input->pauseSeen = false;
  input->bytesCounted = read;
  const std::lock_guard<std::mutex> lock(mutex_);
  input->reading = false;
  if (!spare.empty()) input->spareBytes.push_back(std::move(spare));
  // An archive member's decompressor holds its memory until the member ends.
  if (step.kind == StreamReader::Step::Kind::UnitStart || step.kind == StreamReader::Step::Kind::End) {
    budget_.giveBack(input->memberCharged);
    input->memberCharged = memberMemory;
    budget_.take(memberMemory);
  }
  if (step.kind == StreamReader::Step::Kind::Done) {
    input->readerDone = true;
    inputClosed(*input);
  } else {
    if (step.kind == StreamReader::Step::Kind::End &&
        step.piece->kind == RowsPiece::Kind::InputEnd) {
      input->readerDone = true;
    }
    input->readBytes += step.size;
    input->read.push_back(std::move(step));
  }
}

void Pipeline::cutRead(const std::shared_ptr<Input>& input, WorkerMemory& memory) {
  std::deque<StreamReader::Step> steps;
  bool cutWhole = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    steps.swap(input->read);
    input->readBytes = 0;
    cutWhole = std::exchange(input->cutWhole, false);
  }
  for (StreamReader::Step& step : steps) {
    switch (step.kind) {
      case StreamReader::Step::Kind::UnitStart:
        input->chunks.emplace(options_.chunkBytes);
        input->label = std::move(step.label);
        input->member = step.member;
        break;
      case StreamReader::Step::Kind::Bytes: {
        input->chunks->give(std::string_view(step.bytes).substr(0, step.size));
        cutChunks(input, memory);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (input->spareBytes.size() < kPiecesAhead) input->spareBytes.push_back(std::move(step.bytes));
        break;
      }
      case StreamReader::Step::Kind::End: {
        if (input->chunks) {
          if (step.piece->failure.empty()) {
            input->chunks->end();
            cutChunks(input, memory);
          } else if (StreamChunk whole; input->chunks->endWithFailure(whole, memory.spare)) {
            // A read or a decompressor failed inside a block: what it read
            // of that block gives no row.
            convertChunk(input, std::move(whole), memory);
          }
          input->chunks.reset();
        }
        step.piece->input = input->index;
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          step.piece->step = input->nextStep++;
        }
        sink_.take(std::move(step.piece));
        break;
      }
      case StreamReader::Step::Kind::Done:
        break;
    }
  }
  if (StreamChunk chunk; cutWhole && input->chunks && input->chunks->cutWholeBlocks(chunk, memory.spare)) {
    convertChunk(input, std::move(chunk), memory);
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  input->cutting = false;
  inputClosed(*input);
}

void Pipeline::cutChunks(const std::shared_ptr<Input>& input, WorkerMemory& memory) {
  StreamChunk chunk;
  while (input->chunks->next(chunk, memory.spare) == StreamChunks::Next::Chunk) {
    convertChunk(input, std::move(chunk), memory);
  }
}

void Pipeline::convertChunk(const std::shared_ptr<Input>& input, StreamChunk chunk,
                            WorkerMemory& memory) {
  auto conversion = std::make_unique<Conversion>();
  conversion->owner = input;
  conversion->input = input->index;
  conversion->label = input->label;
  conversion->member = input->member;
  conversion->charged = chunk.text.capacity();
  conversion->chunk = std::move(chunk);
  budget_.take(conversion->charged);
  std::unique_lock<std::mutex> lock(mutex_);
  conversion->step = input->nextStep++;
  ++input->chunksWaiting;
  // A small chunk (an archive of many small aux files gives them) is
  // converted here at once: handing it to another thread would cost more
  // than converting it.
  if (conversion->chunk.text.size() < kSmallChunk) {
    lock.unlock();
    convert(*conversion, memory);
    return;
  }
  conversions_.emplace(Key{conversion->input, conversion->step}, std::move(conversion));
}

void Pipeline::convert(Conversion& conversion, WorkerMemory& memory) {
  BlockRows rows(selection_, conversion.label, plan_.format);
  rows.setRunLineBefore(conversion.chunk.runLineBefore);
  rows.addBlocks(conversion.chunk.text, conversion.chunk.last ? -1 : conversion.chunk.molecules);
  auto piece = std::make_unique<RowsPiece>();
  piece->input = conversion.input;
  piece->step = conversion.step;
  piece->member = conversion.member;
  takeRows(*piece, rows, conversion.label);
  budget_.giveBack(conversion.charged);
  // The chunk's memory serves for the next chunk this thread reads.
  if (conversion.chunk.text.capacity() <= kMostKeptMemory) {
    conversion.chunk.text.clear();
    memory.spare = std::move(conversion.chunk.text);
  }
  sink_.take(std::move(piece));
  const std::lock_guard<std::mutex> lock(mutex_);
  --conversion.owner->chunksWaiting;
}

}  // namespace

RunOutcome runPipeline(const RunPlan& plan, const PropertySelection& selection, RunReport& report,
                       const PipelineOptions& options) {
  Pipeline pipeline(plan, selection, report, options);
  return pipeline.run();
}

}  // namespace tabrix
