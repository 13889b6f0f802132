// One start of Tabrix: settings, command line, files, the molecule loop.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tabrix {

inline constexpr std::array<std::string_view, 4> kUsageLines = {
    " Tabrix converts a KYRAL '.aux' file into a tab-delimited table",
    " Run Tabrix using the command 'Tabrix.exe <file>.aux'",
    " The first time Tabrix is run, it will create a file called 'Tabrix.ini'",
    " Edit this file to define the table to be created. Tabrix will read that file "
    "automatically.",
};

// The table file's name: the aux file name without its last four
// characters, whatever they are, followed by ".mgx".
std::string tableFileName(std::string_view auxFileName);

// Runs one conversion and returns the exit status: 0 after a normal end,
// 1 after every early end. arguments excludes the program name.
int runTabrix(std::span<const std::string_view> arguments);

}  // namespace tabrix
