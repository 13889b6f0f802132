/*
 * Turns an input into steps, one for each call of next: chunks of molecule blocks while
 * StreamChunks can cut them, then a piece that ends the aux file. A plain stream has its
 * StreamChunks from the start, and one piece ends both its aux file and the input. An archive gets
 * a new StreamChunks for each member, a UnitEnd after each, and an InputEnd of its own at last.
 * Failures travel in these pieces as messages, and once done_ is set next gives only Done.
 */
#include "stream_reader.h"

#include "input_messages.h"
#include "pipeline/messages.h"

namespace tabrix {

StreamReader::StreamReader(InputSource source, std::string name, StreamChunks::Sizes sizes)
    : source_(std::move(source)), name_(std::move(name)), sizes_(sizes) {
  if (source_.kind == InputSource::Kind::Stream) {
    label_ = name_;
    // chunks_ refers to the byte reader that source_ now holds; the parameter has been moved from.
    chunks_.emplace(*source_.bytes, sizes_);
  }
}

std::uint64_t StreamReader::fileBytesRead() const {
  if (source_.kind == InputSource::Kind::Archive) {
    return source_.archive != nullptr ? source_.archive->fileBytesRead() : 0;
  }
  return source_.progress != nullptr ? source_.progress->fileBytesRead() : 0;
}

bool StreamReader::openNextMember() {
  if (source_.archive == nullptr || !source_.archive->next()) return false;
  // The old chunks refer to the byte reader of the old member_, so they go before it is replaced.
  chunks_.reset();
  member_ = memberSource(source_.archive->memberBytes());
  label_ = name_ + ":" + source_.archive->memberName();
  chunks_.emplace(*member_.bytes, sizes_);
  inMember_ = true;
  anyMember_ = true;
  return true;
}

StreamReader::Step StreamReader::next(std::string spare) {
  Step step;
  // A Step is Done unless told otherwise.
  if (done_) return step;
  if (source_.kind == InputSource::Kind::Archive && !inMember_ && !openNextMember()) {
    return endOfArchive();
  }
  switch (chunks_->next(step.chunk, std::move(spare))) {
    case StreamChunks::Next::Chunk:
      step.kind = Step::Kind::Chunk;
      step.label = label_;
      step.member = source_.kind == InputSource::Kind::Archive;
      return step;
    case StreamChunks::Next::End:
    case StreamChunks::Next::Failed:
      break;
  }
  return endOfStream();
}

StreamReader::Step StreamReader::endOfStream() {
  const bool member = source_.kind == InputSource::Kind::Archive;
  const InputSource& stream = member ? member_ : source_;
  const ReadFailure& failure = stream.bytes->failure();
  auto piece = std::make_unique<RowsPiece>();
  if (member) {
    piece->kind = RowsPiece::Kind::UnitEnd;
    // The next call then opens another member or ends the archive.
    inMember_ = false;
    // A member cut short by the archive's own failure: the archive's
    // message tells it, and the archive ends there.
    const ReadFailure& archive = source_.archive->failure();
    if (archive.kind != ReadFailure::Kind::None) {
      piece->failure = archiveFailureMessage(name_, archive);
      // Keeps endOfArchive from telling the same failure again.
      archiveFailureTold_ = true;
    } else if (failure.kind != ReadFailure::Kind::None) {
      piece->failure = inputFailureMessage(label_, failure);
    }
  } else {
    piece->kind = RowsPiece::Kind::InputEnd;
    piece->endsUnit = true;
    done_ = true;
    if (failure.kind != ReadFailure::Kind::None) piece->failure = inputFailureMessage(label_, failure);
  }
  // A read that failed before its first byte keeps its own message.
  if (piece->failure.empty() && chunks_->empty()) {
    // A file holds no line exactly when it holds no byte.
    piece->failure = messages::fill(messages::kAuxNoLines, {.file = label_});
  }
  piece->whenNoRow = noMoleculeMessage(label_, stream.firstBytes);
  Step step;
  step.kind = Step::Kind::End;
  step.piece = std::move(piece);
  return step;
}

StreamReader::Step StreamReader::endOfArchive() {
  auto piece = std::make_unique<RowsPiece>();
  piece->kind = RowsPiece::Kind::InputEnd;
  if (source_.archive == nullptr) {
    piece->failure = messages::fill(messages::kArchiveUnsupported,
                                    {.file = name_, .text = archiveKindName(source_.archiveKind)});
  } else if (const ReadFailure& failure = source_.archive->failure();
             failure.kind != ReadFailure::Kind::None && !archiveFailureTold_) {
    // A failure that no member's end has told, such as one met before the first member.
    piece->failure = archiveFailureMessage(name_, failure);
  } else if (!anyMember_) {
    piece->notes.push_back(messages::fill(messages::kArchiveHoldsNoAux, {.file = name_}));
  }
  done_ = true;
  Step step;
  step.kind = Step::Kind::End;
  step.piece = std::move(piece);
  return step;
}

}  // namespace tabrix
