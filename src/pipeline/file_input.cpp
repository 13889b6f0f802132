/*
 * Segments are handed out in ascending order by giveSegment, turned into steps by convert, and
 * counted back by segmentEnded, so that done holds once none is left to give and none runs. A
 * failure stops the handing out, but not the segments already running. Each step bears its
 * segment's number, and the end step the number after the last.
 */
#include "file_input.h"

#include <algorithm>

#include "block_rows.h"
#include "input/content_kind.h"
#include "input_messages.h"
#include "pipeline/messages.h"
#include "system/file_reading.h"

namespace tabrix {
namespace {

// Rounds up without overflow: 10 bytes in segments of 4 give 9 / 4 + 1 = 3. Size 0 is set apart,
// as size - 1 would wrap.
std::uint64_t segmentCount(std::uint64_t size, std::size_t segmentBytes) {
  return size == 0 ? 0 : (size - 1) / segmentBytes + 1;
}

}  // namespace

// The members' declared order matters: source_ is filled before its size is read, and parts_
// exists before segments_ keeps its address.
FileInput::FileInput(std::size_t index, std::string_view name, InputSource source,
                     std::size_t segmentBytes, std::size_t largeBlockBytes)
    : index_(index), name_(name), source_(std::move(source)),
      parts_(segmentCount(source_.size, segmentBytes)),
      segments_{source_.file, source_.start, source_.size, segmentBytes, largeBlockBytes, &parts_},
      count_(segments_.count()) {}

std::unique_ptr<OutputStep> FileInput::endStep() const {
  auto end = std::make_unique<OutputStep>();
  end->input = index_;
  end->number = count_;
  end->kind = OutputStep::Kind::InputEnd;
  end->endsUnit = true;
  end->whenNoRow = noMoleculeMessage(name_, source_.firstBytes);
  if (endsLinesWithCarriageReturnsAlone(source_.firstBytes)) {
    end->notes.push_back(messages::fill(messages::kAuxCarriageReturnLines, {.file = name_}));
  }
  return end;
}

bool FileInput::segmentToGive() const {
  const MutexLock lock(mutex_);
  return !failed_ && next_ < count_;
}

std::optional<std::uint64_t> FileInput::giveSegment(std::optional<std::uint64_t> awaited) {
  const MutexLock lock(mutex_);
  if (failed_ || next_ >= count_ || (awaited && next_ != *awaited)) return std::nullopt;
  // Counted under the same lock that moves next_, so done cannot see the last segment given out
  // but not yet running.
  ++running_;
  return next_++;
}

void FileInput::segmentEnded() {
  const MutexLock lock(mutex_);
  --running_;
}

void FileInput::fail() {
  const MutexLock lock(mutex_);
  failed_ = true;
}

bool FileInput::done() const {
  const MutexLock lock(mutex_);
  return (failed_ || next_ >= count_) && running_ == 0;
}

std::unique_ptr<OutputStep> FileInput::convert(std::uint64_t segment,
                                               const RowSelection& selection,
                                               TableFormat format, std::string& buffer,
                                               const SegmentAside& aside,
                                               bool convertedAside) const {
  BlockRows rows(selection, name_, format);
  ReadFailure failure;
  SegmentEnd end = convertSegment(segments_, segment, rows, buffer, failure, aside, convertedAside);
  if (end == SegmentEnd::LeftToItsTask) return nullptr;
  // A file written while it was read fails: whichever segment's reading
  // ends last sees a change made before then, while a change after every
  // segment's reading leaves the rows of the old bytes whole.
  if (end == SegmentEnd::Converted && !sameVersion(source_.opened, identifyOpenFile(source_.file))) {
    failure = {ReadFailure::Kind::Changed, 0, {}};
    end = SegmentEnd::Failed;
  }
  auto step = std::make_unique<OutputStep>();
  step->input = index_;
  step->number = segment;
  if (end == SegmentEnd::Failed) step->failure = inputFailureMessage(name_, failure);
  // A failed segment's step still carries the rows made before the failure.
  rows.moveTo(*step);
  return step;
}

std::uint64_t FileInput::segmentSize(std::uint64_t segment) const {
  const std::uint64_t from = segment * segments_.segmentBytes;
  // The last segment may be short: of 10 bytes in segments of 4, segment 2 starts at 8 and has 2.
  // The segment must be below count_, or the subtraction can wrap.
  return std::min<std::uint64_t>(segments_.segmentBytes, source_.size - from);
}

}  // namespace tabrix
