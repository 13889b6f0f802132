// One start of Tabrix: the command line, the columns, the plan and its run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "system/standard_streams.h"

namespace tabrix {

// Runs one start and returns the exit status: 0 after a normal end, 1
// after every early end. program is the name Tabrix was called by, which
// the usage and the hint to --help show; arguments exclude it.
// closed: the standard streams that were closed when the program started,
// so that '-' has nothing to read, or no table can be written there.
int runTabrix(std::string_view program, std::span<const std::string_view> arguments,
              const ClosedStandardStreams& closed);

}  // namespace tabrix
