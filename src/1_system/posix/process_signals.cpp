/*
 * Makes writes fail with EPIPE or EFBIG by ignoring two signals process-wide.
 */
#include "system/process_signals.h"

#include <csignal>

namespace tabrix {

void ignoreSignalsThatCutARunShort() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tabrix
