// Windows has neither signal: a broken pipe and a full disk are write errors.
#include "system/process_signals.h"

namespace tabrix {

void ignoreSignalsThatCutARunShort() {}

}  // namespace tabrix
