/*
 * Asks the C runtime about the stream's descriptor; character devices count, NUL among them.
 */
#include "system/terminal.h"

#include <io.h>

namespace tabrix {

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace tabrix
