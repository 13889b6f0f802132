/*
 * Turns an input, a lone stream or an archive, into a sequence of steps, one for each call of
 * next(). An aux file gives a UnitStart, its Bytes and an End; a lone stream's End also closes the
 * input, while an archive gives a separate InputEnd after its members. Failures travel as messages
 * inside these End steps. Nothing here takes a lock, so calls must not overlap.
 */
#include "stream_reader.h"

#include "input/content_kind.h"
#include "input_messages.h"
#include "pipeline/messages.h"

namespace tabrix {

StreamReader::StreamReader(InputSource source, std::string name, std::size_t readBytes)
    : source_(std::move(source)), name_(std::move(name)), readBytes_(readBytes) {}

std::uint64_t StreamReader::fileBytesRead() const {
  // The running total, not the last read's share: StreamInput::read() subtracts what it counted
  // before.
  if (source_.kind == InputSource::Kind::Archive) {
    return source_.archive != nullptr ? source_.archive->fileBytesRead() : 0;
  }
  return source_.progress != nullptr ? source_.progress->fileBytesRead() : 0;
}

StreamReader::Read StreamReader::next(std::string& spare) {
  Read read;
  // Kind is Done by default, so calls after the end are harmless and leave spare alone.
  if (done_) return read;
  const bool archive = source_.kind == InputSource::Kind::Archive;
  if (!inUnit_) {
    if (!archive) {
      bytes_ = source_.bytes.get();
      label_ = name_;
    } else {
      // A null archive also goes to endOfArchive(), which then tells that its kind is unsupported.
      if (source_.archive == nullptr || !source_.archive->next()) return endOfArchive();
      member_ = memberSource(source_.archive->memberBytes());
      bytes_ = member_.bytes.get();
      read.memory = member_.memory;
      label_ = name_ + ":" + source_.archive->memberName();
      anyMember_ = true;
    }
    inUnit_ = true;
    sawBytes_ = false;
    read.kind = Read::Kind::UnitStart;
    read.label = label_;
    read.member = archive;
    return read;
  }
  // Only grows: a buffer that comes back at full size is not filled again, which is why read.size,
  // not the string's size, tells how many bytes count.
  if (spare.size() < readBytes_) spare.resize(readBytes_);
  const std::int64_t got = bytes_->read(spare.data(), readBytes_);
  // Zero and negative results both end the file here; endOfStream() tells them apart by the
  // reader's failure().
  if (got <= 0) return endOfStream();
  sawBytes_ = true;
  if (!archive && source_.decompressor != nullptr) read.converted = source_.decompressor->takeConverted();
  read.kind = Read::Kind::Bytes;
  read.bytes = std::move(spare);
  read.size = static_cast<std::size_t>(got);
  return read;
}

StreamReader::Read StreamReader::endOfStream() {
  const bool member = source_.kind == InputSource::Kind::Archive;
  const InputSource& stream = member ? member_ : source_;
  const ReadFailure& failure = bytes_->failure();
  auto end = std::make_unique<OutputStep>();
  inUnit_ = false;
  if (member) {
    end->kind = OutputStep::Kind::UnitEnd;
    // A member ended early by the archive's own failure: the archive's
    // message tells it, and the archive ends there.
    const ReadFailure& broken = source_.archive->failure();
    if (broken.kind != ReadFailure::Kind::None) {
      end->failure = inputFailureMessage(name_, broken);
      // Keeps endOfArchive() from telling the same failure a second time.
      archiveFailureTold_ = true;
    } else if (failure.kind != ReadFailure::Kind::None) {
      end->failure = inputFailureMessage(label_, failure);
    }
  } else {
    end->kind = OutputStep::Kind::InputEnd;
    end->endsUnit = true;
    done_ = true;
    if (failure.kind != ReadFailure::Kind::None) end->failure = inputFailureMessage(label_, failure);
  }
  // An earlier failure wins: a file that broke before its first byte is not also called empty.
  if (end->failure.empty() && !sawBytes_) {
    // A file holds no line exactly when it holds no byte.
    end->failure = messages::fill(messages::kAuxNoLines, {.file = label_});
  }
  end->whenNoRow = noMoleculeMessage(label_, stream.firstBytes);
  if (endsLinesWithCarriageReturnsAlone(stream.firstBytes)) {
    end->notes.push_back(messages::fill(messages::kAuxCarriageReturnLines, {.file = label_}));
  }
  Read read;
  read.kind = Read::Kind::End;
  read.end = std::move(end);
  return read;
}

StreamReader::Read StreamReader::endOfArchive() {
  auto end = std::make_unique<OutputStep>();
  end->kind = OutputStep::Kind::InputEnd;
  if (source_.archive == nullptr) {
    end->failure = messages::fill(messages::kArchiveUnsupported,
                                    {.file = name_, .text = archiveKindName(source_.archiveKind)});
  } else if (const ReadFailure& failure = source_.archive->failure();
             failure.kind != ReadFailure::Kind::None && !archiveFailureTold_) {
    // A failure already told with a member skips this branch, and the next one too, since
    // anyMember_ is then set.
    end->failure = inputFailureMessage(name_, failure);
  } else if (!anyMember_ && source_.archive->passedLinks().count == 0) {
    end->notes.push_back(messages::fill(messages::kArchiveHoldsNoAux, {.file = name_}));
  }
  if (source_.archive != nullptr) {
    const PassedLinks& links = source_.archive->passedLinks();
    for (const auto& [link, target] : links.first) {
      const std::string label = name_ + ":" + link;
      end->notes.push_back(
          messages::fill(messages::kArchiveLinkPassedOver, {.file = label, .text = target}));
    }
    // The count may exceed the links kept by name: with 12 counted and 10 kept, the note says 2
    // more.
    if (links.count > links.first.size()) {
      const std::string more = std::to_string(links.count - links.first.size());
      end->notes.push_back(messages::fill(messages::kMoreArchiveLinks, {.file = name_, .line = more}));
    }
  }
  done_ = true;
  Read read;
  read.kind = Read::Kind::End;
  read.end = std::move(end);
  return read;
}

}  // namespace tabrix
