/*
 * Gives a planned input's open handle, or the message that tells why a named file has none. The
 * cause is looked into only after opening has failed, so a file that opens costs no further
 * checks.
 */
#include "input_opening.h"

#include "pipeline/messages.h"
#include "system/file_reading.h"
#include "system/input_files.h"
#include "system/system_errors.h"

namespace tabrix {

OpenedInput openInput(const PlannedInput& input) {
  OpenedInput opened;
  if (input.standardInput) {
    opened.file = openStandardInput();
    return opened;
  }
  const auto message = [&](std::string_view text, std::string_view reason = {}) {
    return messages::fill(text, {.file = input.name, .reason = reason});
  };
  const std::string name(input.name);
  if (!fileExists(name)) {
    opened.failure = message(messages::kAuxMissing);
    return opened;
  }
  int error = 0;
  opened.file = openForReading(name, error);
  if (opened.file.isOpen()) return opened;
  // Set before the branches below, which read it: a shortage of descriptors gets the message with
  // the system's reason, not the one for an unavailable file.
  opened.shortOfFiles = shortOfDescriptors(error);
  if (identifyFile(name).directory) {
    opened.failure = message(messages::kAuxIsDirectory);
  } else if (classifyOpenError(error) == OpenFailure::General && !opened.shortOfFiles) {
    opened.failure = message(messages::kAuxUnavailable);
  } else {
    opened.failure = message(messages::kAuxCannotOpen, systemErrorText(error));
  }
  return opened;
}

}  // namespace tabrix
