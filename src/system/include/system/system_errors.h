// The system's errors as the console messages need them: the kind of a
// failed open, and the system's own words for an error.
#pragma once

#include <string>

namespace tabrix {

// How an open failed: the kinds the console messages tell apart.
enum class OpenFailure {
  None,
  // Not found, access denied, a write-protected medium, an invalid or too
  // long name, a loop of links, too many files open: the system's reason
  // says what is wrong.
  Listed,
  // Everything else, above all a file held by another program.
  General,
};

OpenFailure classifyOpenError(int errorNumber);
std::string systemErrorText(int errorNumber);

// Whether a write failed because the reader of the pipe went away: EPIPE on
// POSIX systems, a pipe being closed, broken or not connected on Windows.
bool isBrokenPipe(int errorNumber);

// Whether an open failed because too many files are open: in the process
// or in the whole system.
bool shortOfDescriptors(int errorNumber);

}  // namespace tabrix
