// Opening the file an input reads: standard input, or the file named, with
// the message that tells why it cannot be opened.
#pragma once

#include <string>

#include "pipeline/run_plan.h"
#include "system/file_handle.h"

namespace tabrix {

struct OpenedInput {
  FileHandle file;
  // Not open: the message, and whether it was for want of file
  // descriptors, so that it may be opened later.
  std::string failure;
  bool shortOfFiles = false;
};

OpenedInput openInput(const PlannedInput& input);

}  // namespace tabrix
