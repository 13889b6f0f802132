#include "system/terminal.h"

#include <unistd.h>

namespace tabrix {

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

// A terminal stays when a program on it ends.
bool consoleClosesWithProgram() { return false; }

}  // namespace tabrix
