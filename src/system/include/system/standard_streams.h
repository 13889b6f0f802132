// The standard streams as the program found them at its start.
#pragma once

namespace tabrix {

// Which of standard input, output and error were closed when the program
// started.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Called first, before any file is opened: each standard stream that is
// closed is opened on the null device, so that no file the run opens takes
// its place (a table that became standard error would receive the
// messages, an input read as '-' would be the table's own temporary file).
// Tells which were closed: standard input that was is no input to read.
ClosedStandardStreams openClosedStandardStreams();

}  // namespace tabrix
