// One start of Tabrix: settings, command line, files, the molecule loop.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tabrix {

// Runs one conversion and returns the exit status: 0 after a normal end,
// 1 after every early end. arguments excludes the program name.
int runTabrix(std::span<const std::string_view> arguments);

}  // namespace tabrix
