/*
 * Tells whether a C stream leads to a terminal, through its descriptor.
 */
#include "system/terminal.h"

#include <unistd.h>

namespace tabrix {

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

}  // namespace tabrix
