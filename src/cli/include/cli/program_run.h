// One start of Tabrix: the command line, the columns, the plan and its run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tabrix {

// Runs one start and returns the exit status: 0 after a normal end, 1
// after every early end. program is the name Tabrix was called by, which
// the usage and the hint to --help show; arguments exclude it.
int runTabrix(std::string_view program, std::span<const std::string_view> arguments);

}  // namespace tabrix
