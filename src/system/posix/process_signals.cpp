/*
 * Lets writes to a broken pipe or past the file size limit fail with an error, yet can still end
 * the run by SIGPIPE.
 */
#include "system/process_signals.h"

#include <csignal>

#include <unistd.h>

#include "system/replacement_file.h"

namespace tabrix {

void ignoreSignalsThatCutARunShort() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void endAfterBrokenPipe() {
  removeTemporaryFilesNow();
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  // Reached only if SIGPIPE is blocked; 128 + 13 gives 141, the status a shell reports for that
  // signal.
  _exit(128 + SIGPIPE);
}

}  // namespace tabrix
