/*
 * Turns a reader's failure, or the first bytes of a file without molecules, into a message for the
 * user. The failure's kind picks the template, and fill puts in the file's name and the details.
 * Nothing is printed here: the caller gets the text.
 */
#include "input_messages.h"

#include "input/content_kind.h"
#include "pipeline/messages.h"
#include "system/system_errors.h"

namespace tabrix {
namespace {

// Why an aux file may hold no molecule, read off its first bytes.
std::string noMoleculeHint(std::string_view firstBytes) {
  const ContentKind kind = recognizeContent(firstBytes);
  const std::string_view name = contentKindName(kind);
  switch (kind) {
    case ContentKind::Gzip:
    case ContentKind::Bzip2:
    case ContentKind::Xz:
    case ContentKind::Zstd:
      // Filled in before it goes into the warning, since fill makes one pass and would leave a
      // placeholder inside a substituted text as it stands.
      return messages::fill(messages::kHintCompressed, {.text = name});
    case ContentKind::Zip:
      return messages::fill(messages::kHintArchive, {.text = name});
    case ContentKind::Utf16:
      return std::string(messages::kHintUtf16);
    case ContentKind::Binary:
      return std::string(messages::kHintBinary);
    case ContentKind::Text:
      break;
  }
  return {};
}

}  // namespace

std::string inputFailureMessage(std::string_view auxName, const ReadFailure& failure) {
  switch (failure.kind) {
    case ReadFailure::Kind::Read:
      // Only this kind is explained from an error number. Fill holds views, so the text must live
      // until fill returns, as it does within one expression.
      return messages::fill(messages::kAuxCannotRead,
                            {.file = auxName, .reason = systemErrorText(failure.errorNumber)});
    case ReadFailure::Kind::Corrupt:
      return messages::fill(messages::kAuxCorrupt, {.file = auxName, .reason = failure.reason});
    case ReadFailure::Kind::BadArchive:
      return messages::fill(messages::kArchiveCorrupt, {.file = auxName, .reason = failure.reason});
    case ReadFailure::Kind::BadMember:
      return messages::fill(messages::kMemberUnreadable,
                            {.file = auxName, .reason = failure.reason});
    case ReadFailure::Kind::Unsupported:
      // The reason goes in as text, since this template has {TEXT} and no {REASON}; a field left
      // unset fills its placeholder with nothing.
      return messages::fill(messages::kAuxCompressionUnsupported,
                            {.file = auxName, .text = failure.reason});
    case ReadFailure::Kind::Changed:
      return messages::fill(messages::kAuxChanged, {.file = auxName});
    case ReadFailure::Kind::MemoryLimit:
      return messages::fill(messages::kAuxMemoryLimit, {.file = auxName, .text = failure.reason});
    case ReadFailure::Kind::HardLink:
      return messages::fill(messages::kAuxHardLinkUnread,
                            {.file = auxName, .reason = failure.reason});
    case ReadFailure::Kind::None:
      break;
  }
  return {};
}

std::string noMoleculeMessage(std::string_view auxName, std::string_view firstBytes) {
  // For plain text the hint is empty, and {HINT} vanishes from the warning.
  return messages::fill(messages::kAuxHoldsNoMolecule,
                        {.file = auxName, .hint = noMoleculeHint(firstBytes)});
}

}  // namespace tabrix
