// Whether a stream goes to a terminal, where progress may be shown and
// messages are broken to fit its width, and whether the console window
// goes away with the program.
#pragma once

#include <cstdio>

namespace tabrix {

bool isTerminal(std::FILE* stream);

// True when the console that shows standard output belongs to Tabrix alone
// and closes as it ends: on Windows, a start by a double click or by a drop
// of files onto the program. Never on POSIX systems, and never when
// standard output is not a terminal (a pipe, a file).
bool consoleClosesWithProgram();

}  // namespace tabrix
