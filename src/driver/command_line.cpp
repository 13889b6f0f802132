/*
 * Consumes leading options left to right, then takes the rest as file names, whose count picks the
 * action; a lone help or version request returns before that.
 */
#include "command_line.h"

#include "auxfile/line_text.h"

namespace tabrix {

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    line.action = CommandLine::Action::Version;
    return line;
  }
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      // The break skips the loop's own increment, so without this step "--" itself would become a
      // file name.
      ++i;
      break;
    }
    if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) {
        line.action = CommandLine::Action::Mistake;
        line.mistake = argument;
        return line;
      }
      line.output = std::string(arguments[++i]);
      continue;
    }
    if (argument.starts_with("--output=")) {
      // 9 is the length of "--output="; with nothing after it, output is set but empty.
      line.output = std::string(argument.substr(9));
      continue;
    }
    // Anything else, "-" included, is the first aux file.
    break;
  }
  // i carries over: for "-o t a" it is 2 here, so only "a" is added.
  for (; i < arguments.size(); ++i) {
    line.auxFiles.emplace_back(trimTrailingBlanks(arguments[i]));
  }
  line.action = line.auxFiles.size() == 1 ? CommandLine::Action::Convert
                                          : CommandLine::Action::Usage;
  return line;
}

}  // namespace tabrix
