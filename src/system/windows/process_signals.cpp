// Windows has neither signal: a broken pipe and a full disk are write errors.
#include "system/process_signals.h"

#include <cstdlib>

#include "system/replacement_file.h"

namespace tabrix {

void ignoreSignalsThatCutARunShort() {}

void endAfterBrokenPipe() {
  removeTemporaryFilesNow();
  std::_Exit(1);
}

}  // namespace tabrix
