// Converting a regular file's segments (also aside, for a large block's
// thread) and a stream's chunks, and giving their steps to the sink.
#include <new>

#include "block_rows.h"
#include "input_messages.h"
#include "pipeline.h"
#include "unit_blocks.h"

namespace tabrix {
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
  conversion->number = stream->numberSteps(1);
  queue(std::move(conversion));
}

void Pipeline::convertGathered(const std::shared_ptr<StreamInput>& stream,
                               std::vector<StreamInput::SplitStep>& steps, std::size_t bytes) {
  auto conversion = std::make_unique<ChunkConversion>();
  conversion->owner = stream;
  conversion->charge = BudgetCharge(budget_, bytes);
  conversion->number = stream->numberSteps(steps.size());
  conversion->gathered.swap(steps);
  // The steps of a small file (one of many) go on on the thread that read
  // it: handing them to another would cost more than converting them.
  if (plan_.threads > 1 && !stream->small()) return queue(std::move(conversion));
  stream->chunkWaits();
  bool changed = false;
  convert(*conversion, changed);
}

void Pipeline::queue(std::unique_ptr<ChunkConversion> conversion) {
  conversion->owner->chunkWaits();
  const MutexLock lock(mutex_);
  const StepKey key{conversion->owner->index(), conversion->number};
  conversions_.emplace(key, std::move(conversion));
  pool_.wake();
}

std::unique_ptr<OutputStep> Pipeline::rowsOf(const StreamChunk& chunk, std::string_view label,
                                             bool member, std::size_t input,
                                             std::uint64_t number) {
  BlockRows rows(selection_, label, plan_.format);
  rows.setRunLineBefore(chunk.runLineBefore);
  auto step = std::make_unique<OutputStep>();
  if (SpilledBlock* spilled = chunk.spilled.get()) {
    rows.addMolecule(spilled->store());
    // Its temporary file could not be written or read: the aux file fails.
    if (spilled->failure().kind != ReadFailure::Kind::None) {
      step->failure = inputFailureMessage(label, spilled->failure());
    }
  } else {
    rows.addBlocks(chunk.text, !chunk.last);
  }
  step->input = input;
  step->number = number;
  step->member = member;
  rows.moveTo(*step);
  return step;
}

void Pipeline::convert(ChunkConversion& conversion, bool& changed) {
  StreamInput& owner = *conversion.owner;
  if (conversion.gathered.empty()) {
    std::unique_ptr<OutputStep> step = rowsOf(conversion.chunk, conversion.label,
                                              conversion.member, owner.index(), conversion.number);
    // From here on nothing fails. The chunk's memory serves for the next
    // chunks of its stream.
    conversion.charge.release();
    if (conversion.chunk.text.capacity() <= kMostKeptMemory) {
      owner.keepChunkMemory(std::move(conversion.chunk.text));
    }
    changed = true;
    if (!sink_.take(std::move(step))) owner.fail();
    owner.chunkEnded();
    return;
  }
  // The steps go to the sink at once, under one hold of its lock. The ends
  // are taken once every chunk is converted: memory that runs out before
  // leaves the conversion as it was, to be run again.
  std::vector<std::unique_ptr<OutputStep>> steps;
  steps.reserve(conversion.gathered.size());
  std::uint64_t number = conversion.number;
  for (const StreamInput::SplitStep& gathered : conversion.gathered) {
    if (!gathered.end && !gathered.chunk.converted) {
      steps.push_back(rowsOf(gathered.chunk, gathered.label, gathered.member, owner.index(), number));
    } else {
      steps.emplace_back();
    }
    ++number;
  }
  number = conversion.number;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    StreamInput::SplitStep& gathered = conversion.gathered[i];
    if (gathered.chunk.converted) {
      // A unit's blocks, converted where the unit was decoded.
      steps[i] = std::move(static_cast<ConvertedBlocks&>(*gathered.chunk.converted).step);
      steps[i]->input = owner.index();
      steps[i]->member = gathered.member;
      steps[i]->runLineBefore = gathered.chunk.runLineBefore;
    } else if (!steps[i]) {
      steps[i] = std::move(gathered.end);
    }
    steps[i]->number = number++;
  }
  conversion.charge.release();
  changed = true;
  if (!sink_.take(steps)) owner.fail();
  owner.chunkEnded();
}

}  // namespace tabrix
