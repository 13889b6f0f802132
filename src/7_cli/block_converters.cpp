/*
 * Turns batches and chunks of molecule blocks into table lines on several threads and gives the
 * lines back in the order the work was given. Each job stands in two queues: given_ owns it and
 * keeps the order, waiting_ only points at it until a thread takes it up. A thread marks its job
 * done, and takeOldest() waits for the front of given_, however many later jobs are finished. The
 * byte counts are changed outside the lock, so give() and takeOldest() must be called from one
 * thread.
 */
#include "cli/block_converters.h"

#include <utility>

#include "analysis/electronic_structure.h"
#include "auxfile/input_bytes.h"
#include "auxfile/molecule_stream.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace tabrix {
namespace {

// A chunk's text is kept for the next one up to this size: a chunk of an
// unusually large block gives its memory back.
constexpr std::size_t kMostSpareText = std::size_t{2} << 20;

}  // namespace

BlockConverters::BlockConverters(unsigned threads, const PropertySelection& selection,
                                 std::string_view fileLabel)
    : selection_(selection), fileLabel_(fileLabel) {
  threads_.reserve(threads);
  // The first threads run while later ones are still being added; convertJob() reads
  // threads_.size() only for a job, and none can be given before the constructor is done.
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { convert(); });
}

BlockConverters::~BlockConverters() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Jobs not yet begun are dropped and those under way are finished. given_ still owns them
    // until after the joins, so the threads' pointers stay good.
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void BlockConverters::give(BlockPipeline::Batch batch, std::int64_t firstNumber) {
  std::size_t bytes = 0;
  for (const BlockPipeline::Block& block : batch.blocks) bytes += block.bytes.size();
  auto job = std::make_unique<Job>();
  job->batch = std::move(batch);
  job->firstNumber = firstNumber;
  job->lines.bytesRead = job->batch.bytesRead;
  giveJob(std::move(job), bytes);
}

void BlockConverters::give(MoleculeChunk chunk, std::int64_t firstNumber, std::uint64_t bytesRead) {
  // The size is taken before the chunk is moved away.
  const std::size_t bytes = chunk.text.size();
  auto job = std::make_unique<Job>();
  job->chunk = std::move(chunk);
  job->firstNumber = firstNumber;
  job->lines.bytesRead = bytesRead;
  giveJob(std::move(job), bytes);
}

void BlockConverters::giveJob(std::unique_ptr<Job> job, std::size_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The plain pointer is queued first, as moving job into given_ leaves it null.
    waiting_.push_back(job.get());
    given_.push_back(std::move(job));
  }
  // The threads and takeOldest() wait on the same condition, so all are woken: a single wake could
  // go to one whose own condition does not hold.
  changed_.notify_all();
  givenBytes_.push_back(bytes);
  bytesGiven_ += bytes;
}

BlockConverters::Lines BlockConverters::takeOldest() {
  std::unique_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Something must have been given and not yet taken, as front() needs a queue that is not
    // empty. If the second job finishes before the first, this still waits for the first.
    changed_.wait(lock, [&] { return given_.front()->done; });
    job = std::move(given_.front());
    given_.pop_front();
  }
  bytesGiven_ -= givenBytes_.front();
  givenBytes_.pop_front();
  // A job's exception surfaces in its turn, after the rows of earlier jobs, and with the byte
  // counts already brought down.
  if (job->failure) std::rethrow_exception(job->failure);
  return std::move(job->lines);
}

void BlockConverters::convert() {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      job = waiting_.front();
      waiting_.pop_front();
    }
    try {
      convertJob(*job);
    } catch (...) {
      // An exception that left the thread's function would end the program, so it is kept for
      // takeOldest().
      job->failure = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Once this is set and the lock released, takeOldest() may destroy the job, so nothing here
      // may touch it afterwards.
      job->done = true;
    }
    changed_.notify_all();
  }
}

void BlockConverters::convertJob(Job& job) {
  // The rows follow the header lines of the writer that takes them.
  StringSink sink;
  TableWriter writer(sink, {.headerLines = false});
  // A job holds either a chunk or a batch; an empty chunk text means the batch.
  if (!job.chunk.text.empty()) {
    convertChunk(job.chunk, job.firstNumber, selection_, fileLabel_, writer);
  } else {
    std::int64_t number = job.firstNumber;
    for (BlockPipeline::Block& block : job.batch.blocks) {
      if (block.copied) block.store.text = block.bytes;
      MoleculeProperties properties = analyzeMolecule(block.store, 1);
      properties.num = number++;  // the block holds its molecule as its first
      properties.file = fileLabel_;
      composeRow(properties, selection_, writer);
    }
  }
  writer.flush();
  job.lines.text = std::move(sink.text);
  job.lines.rows = writer.rowCount();
  // The input's memory goes back at once, a chunk's text for the next one.
  job.batch = {};
  if (!job.chunk.text.empty()) {
    job.chunk.text.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    // At most one text more than there are threads is kept: with 4 threads 5 texts, of 2 MiB at
    // most each, so 10 MiB in all. A text not kept is freed with the chunk below.
    if (spareTexts_.size() < threads_.size() + 1 && job.chunk.text.capacity() <= kMostSpareText) {
      spareTexts_.push_back(std::move(job.chunk.text));
    }
  }
  job.chunk = {};
}

std::string BlockConverters::spareText() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spareTexts_.empty()) return {};
  std::string text = std::move(spareTexts_.back());
  spareTexts_.pop_back();
  return text;
}

std::int64_t convertChunk(const MoleculeChunk& chunk, std::int64_t firstNumber,
                          const PropertySelection& selection, std::string_view fileLabel,
                          TableWriter& writer) {
  TextInput input(chunk.text, chunk.text.size());
  MoleculeStream molecules(input);
  AuxLineStore block;
  std::int64_t rows = 0;
  // The count is tested before a block is read: a chunk of 3 molecules that is not the last stops
  // after its third row, even if its text begins a fourth block. The last chunk is read until the
  // stream has no more.
  while ((chunk.last || rows < chunk.molecules) && molecules.next(block)) {
    MoleculeProperties properties = analyzeMolecule(block, 1);
    properties.num = firstNumber + rows;  // the block holds its molecule as its first
    properties.file = fileLabel;
    composeRow(properties, selection, writer);
    ++rows;
  }
  return rows;
}

}  // namespace tabrix
