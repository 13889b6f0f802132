// Signals that would end a run half-way for reasons the run reports itself.
#pragma once

namespace tabrix {

// A console that went away (a broken pipe) must not end the conversion
// half-way, and a table larger than the user's file size limit is a write
// error with a message, not the end of the program with a half-written
// file: both signals are ignored, so that the writes fail instead.
void ignoreSignalsThatCutARunShort();

}  // namespace tabrix
