// The command line: options first, then the aux files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

// The name that stands for standard input as an aux file, and for standard
// output as the table.
inline constexpr std::string_view kStandardStream = "-";

struct CommandLine {
  enum class Action {
    Convert,  // convert auxFiles
    Help,     // --help, -h
    Version,  // --version
    Usage,    // a command line that names no aux file, or more than one
    Mistake,  // an option Tabrix does not know, or one without its value
  };
  Action action = Action::Usage;
  std::vector<std::string> auxFiles;
  // -o FILE or --output FILE: the table's name instead of the one made from
  // the aux file's; "-" writes the table to standard output.
  std::optional<std::string> output;
  // For Mistake: the option at fault.
  std::string mistake;
};

// Reads the arguments (the program name excluded). Options come before the
// aux files, and "--" ends them, for a file whose name begins with "-"; "-"
// alone is standard input. An aux file name loses its trailing blanks: a
// name is taken whole, however long, as cutting it would open another file.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

}  // namespace tabrix
