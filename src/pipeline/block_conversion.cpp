// Converting a regular file's segments (also aside, for a large block's
// thread) and a stream's chunks, and giving their steps to the sink.
#include <new>

#include "block_rows.h"
#include "input_messages.h"
#include "pipeline.h"

namespace tabrix {
namespace {

// A chunk smaller than this is converted by the thread that split it off.
constexpr std::size_t kSmallChunk = std::size_t{64} << 10;

}  // namespace

void Pipeline::convertSegment(PipelineTask& task, WorkerMemory& memory) {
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
  PipelineTask task;
  task.kind = PipelineTask::Kind::Segment;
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
                            std::string_view label, bool member) {
  auto conversion = std::make_unique<ChunkConversion>();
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
  if (conversion->chunk.text.size() < kSmallChunk) return convert(*conversion);
  const MutexLock lock(mutex_);
  const StepKey key{stream->index(), conversion->number};
  conversions_.emplace(key, std::move(conversion));
}

void Pipeline::convert(ChunkConversion& conversion) {
  BlockRows rows(selection_, conversion.label, plan_.format);
  rows.setRunLineBefore(conversion.chunk.runLineBefore);
  auto step = std::make_unique<OutputStep>();
  if (SpilledBlock* spilled = conversion.chunk.spilled.get()) {
    rows.addMolecule(spilled->store());
    // Its temporary file could not be written or read: the aux file fails.
    if (spilled->failure().kind != ReadFailure::Kind::None) {
      step->failure = inputFailureMessage(conversion.label, spilled->failure());
    }
  } else {
    rows.addBlocks(conversion.chunk.text, !conversion.chunk.last);
  }
  step->input = conversion.owner->index();
  step->number = conversion.number;
  step->member = conversion.member;
  rows.moveTo(*step);
  // From here on nothing fails. The chunk's memory serves for the next
  // chunks of its stream.
  conversion.charge.release();
  if (conversion.chunk.text.capacity() <= kMostKeptMemory) {
    conversion.owner->keepChunkMemory(std::move(conversion.chunk.text));
  }
  if (!sink_.take(std::move(step))) conversion.owner->fail();
  conversion.owner->chunkEnded();
}

}  // namespace tabrix
