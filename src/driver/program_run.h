// One start of Tabrix: settings, command line, files, the molecule loop.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tabrix {

// The table file's name: the aux file name without its last four
// characters, whatever they are, followed by ".mgx". A character is one of
// UTF-8, so a name never loses part of one.
std::string tableFileName(std::string_view auxFileName);

// Runs one conversion and returns the exit status: 0 after a normal end,
// 1 after every early end. arguments excludes the program name.
int runTabrix(std::span<const std::string_view> arguments);

}  // namespace tabrix
