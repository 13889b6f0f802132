#include "stream_reader.h"

#include "input/content_kind.h"
#include "input_messages.h"
#include "pipeline/messages.h"

namespace tabrix {

StreamReader::StreamReader(InputSource source, std::string name, std::size_t pieceBytes)
    : source_(std::move(source)), name_(std::move(name)), pieceBytes_(pieceBytes) {}

std::uint64_t StreamReader::fileBytesRead() const {
  if (source_.kind == InputSource::Kind::Archive) {
    return source_.archive != nullptr ? source_.archive->fileBytesRead() : 0;
  }
  return source_.progress != nullptr ? source_.progress->fileBytesRead() : 0;
}

StreamReader::Step StreamReader::next(std::string& spare) {
  Step step;
  if (done_) return step;
  const bool archive = source_.kind == InputSource::Kind::Archive;
  if (!inUnit_) {
    if (!archive) {
      bytes_ = source_.bytes.get();
      label_ = name_;
    } else {
      if (source_.archive == nullptr || !source_.archive->next()) return endOfArchive();
      member_ = memberSource(source_.archive->memberBytes());
      bytes_ = member_.bytes.get();
      step.memory = member_.memory;
      label_ = name_ + ":" + source_.archive->memberName();
      anyMember_ = true;
    }
    inUnit_ = true;
    sawBytes_ = false;
    step.kind = Step::Kind::UnitStart;
    step.label = label_;
    step.member = archive;
    return step;
  }
  if (spare.size() < pieceBytes_) spare.resize(pieceBytes_);
  const std::int64_t got = bytes_->read(spare.data(), pieceBytes_);
  if (got <= 0) return endOfStream();
  sawBytes_ = true;
  step.kind = Step::Kind::Bytes;
  step.bytes = std::move(spare);
  step.size = static_cast<std::size_t>(got);
  return step;
}

StreamReader::Step StreamReader::endOfStream() {
  const bool member = source_.kind == InputSource::Kind::Archive;
  const InputSource& stream = member ? member_ : source_;
  const ReadFailure& failure = bytes_->failure();
  auto piece = std::make_unique<RowsPiece>();
  inUnit_ = false;
  if (member) {
    piece->kind = RowsPiece::Kind::UnitEnd;
    // A member cut short by the archive's own failure: the archive's
    // message tells it, and the archive ends there.
    const ReadFailure& broken = source_.archive->failure();
    if (broken.kind != ReadFailure::Kind::None) {
      piece->failure = archiveFailureMessage(name_, broken);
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
  if (piece->failure.empty() && !sawBytes_) {
    // A file holds no line exactly when it holds no byte.
    piece->failure = messages::fill(messages::kAuxNoLines, {.file = label_});
  }
  piece->whenNoRow = noMoleculeMessage(label_, stream.firstBytes);
  if (endsLinesWithCarriageReturnsAlone(stream.firstBytes)) {
    piece->notes.push_back(messages::fill(messages::kAuxCarriageReturnLines, {.file = label_}));
  }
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
