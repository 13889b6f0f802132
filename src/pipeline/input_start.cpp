// Starting an input: its file opened, its own table too, its decompressor
// admitted to the memory budget, and its first segment or read.
#include <algorithm>

#include "input_opening.h"
#include "pipeline.h"
#include "unit_blocks.h"
#include "pipeline/messages.h"
#include "system/file_reading.h"
#include "system/system_errors.h"

namespace tabrix {
namespace {

// A file alone has at least so many segments a thread when it can be, none
// smaller than the fewest bytes.
constexpr unsigned kSegmentsPerThread = 4;
constexpr std::size_t kFewestSegmentBytes = std::size_t{64} << 10;

}  // namespace

PipelineTask Pipeline::start(PipelineTask& task) {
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
      if (shortOfDescriptors(error) && deferForFiles(index)) return {};
      endAlone(index, std::move(failure));
      return {};
    }
    task.changed = true;
  }
  // What a pipe gives is split at once, as the next read may wait for long;
  // and a pipe cannot be opened again without losing what was read.
  const bool regular = identifyOpenFile(opened.file).regular;
  const int descriptor = opened.file.descriptor();
  // A decompressor that decodes on threads of its own is admitted with the
  // memory it may take for them, as any decompressor is.
  InputSource source = openSource(std::move(opened.file), decoderThreads(index));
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
                      .largeBlockBytes = options_.largeBlockBytes,
                      .mayWait = !regular, .descriptor = descriptor},
                     std::move(charge));
}

namespace {

// What a run takes besides its decoders' units, whatever its threads (the
// program, the threads' stacks, the reads, chunks and rows on their way):
// measured some 25 to 31 MB.
constexpr std::size_t kRestOfRun = std::size_t{40} << 20;

}  // namespace

DecoderThreads Pipeline::decoderThreads(std::size_t index) const {
  if (index + 1 < plan_.inputs.size()) return {};
  return {.threads = plan_.threads, .memory = budget_.limit() / 2, .fileBytes = 0,
          .from = options_.decodedOnThreadsFrom};
}

PipelineTask Pipeline::startFile(PipelineTask& task, InputSource source) {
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
  PipelineTask first;
  first.kind = PipelineTask::Kind::Segment;
  first.input = index;
  first.file = file;
  first.segment = *file->giveSegment();
  // The input's end is known already: it follows its last segment.
  std::unique_ptr<OutputStep> end = file->endStep();
  task.changed = true;
  sink_.take(std::move(end));
  const MutexLock lock(mutex_);
  opened({index, std::move(file), nullptr});
  // Its other segments are there for the other threads.
  pool_.wake();
  return first;
}

PipelineTask Pipeline::startStream(PipelineTask& task, InputSource source, const StreamInput::Settings& settings,
                           BudgetCharge charge) {
  const std::size_t index = task.input;
  // A compressed file decoded unit by unit on threads of their own has each
  // unit's blocks converted there; what goes on to the others is then the
  // bytes at the units' edges and their rows, and its decoders may hold
  // all of the budget but what the rest of the run takes, rather than half
  // of it.
  if (source.kind == InputSource::Kind::Stream && source.decompressor != nullptr) {
    const std::size_t before = source.decompressor->memory();
    if (source.decompressor->convertUnits(
            std::make_unique<UnitBlockConversion>(selection_, plan_.inputs[index].name,
                                                  plan_.format, settings.chunkBytes / 4),
            std::max(budget_.limit() / 2, budget_.limit() - std::min(budget_.limit(), kRestOfRun)))) {
      charge = BudgetCharge(budget_, source.memory - before + source.decompressor->memory());
    }
  }
  auto stream = std::make_shared<StreamInput>(index, std::string(plan_.inputs[index].name), std::move(source),
                                              settings, std::move(charge));
  stream->startRead();
  PipelineTask first;
  first.kind = PipelineTask::Kind::Read;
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
  // An input read whole keeps its own table open until the writer comes to
  // it: the descriptors of those before this one are freed once they are
  // written.
  return admission_.deferForFiles(index, plan_.mode == TableMode::OnePerInput &&
                                             sink_.oldestUnsettled() < index);
}

}  // namespace tabrix
