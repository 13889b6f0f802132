// The command line: options first, then the aux files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

// The name that stands for standard input as an aux file or a list of
// files, and for standard output as the table.
inline constexpr std::string_view kStandardStream = "-";

struct CommandLine {
  enum class Action {
    Convert,  // convert auxFiles (and those of the list)
    Help,     // --help, -h
    Version,  // --version
    Usage,    // a command line that names no aux file
    Mistake,  // an option Tabrix does not know, or one without its value
  };
  Action action = Action::Usage;
  std::vector<std::string> auxFiles;
  // -o FILE or --output FILE: one table for every aux file instead of a
  // table each; "-" writes it to standard output.
  std::optional<std::string> output;
  // --files-from LIST: more aux file names, one per line; "-" reads them
  // from standard input.
  std::optional<std::string> filesFrom;
  // --ini FILE: the initialization file instead of Tabrix.ini.
  std::optional<std::string> ini;
  // -j N or --jobs N: how many aux files are converted at once; 0 when not
  // given, for as many as the machine has cores.
  unsigned jobs = 0;
  // For Mistake: the message.
  std::string mistake;
};

// Reads the arguments (the program name excluded). Options come before the
// aux files, and "--" ends them, for a file whose name begins with "-"; "-"
// alone is standard input. An aux file name loses its trailing blanks: a
// name is taken whole, however long, as cutting it would open another file.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

}  // namespace tabrix
