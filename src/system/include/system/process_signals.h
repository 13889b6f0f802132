// Signals that would end a run half-way for reasons the run reports itself.
#pragma once

namespace tabrix {

// A console that went away (a broken pipe) must not end the conversion
// half-way, and a table larger than the user's file size limit is a write
// error with a message, not the end of the program with a half-written
// file: both signals are ignored, so that the writes fail instead.
void ignoreSignalsThatCutARunShort();

// The reader of standard output went away (a broken pipe) while a table was
// written there: the run ends at once and quietly, as the tools of a
// pipeline do. The temporary files of tables are removed, and the process
// ends with the status a broken pipe gives.
[[noreturn]] void endAfterBrokenPipe();

}  // namespace tabrix
