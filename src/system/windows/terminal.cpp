#include "system/terminal.h"

#include <io.h>

#include "system/windows_names.h"

namespace tabrix {

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool consoleClosesWithProgram() {
  if (!isTerminal(stdout)) return false;
  // A console opened for Tabrix alone (a double click, a drop onto the
  // program) lists Tabrix as its only process; one of a command prompt
  // lists the shell too, and stays open.
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace tabrix
