#include "cli/command_line.h"

#include <charconv>

#include "auxfile/line_text.h"
#include "pipeline/messages.h"

namespace tabrix {
namespace {

// An option that takes a value: its names, and where the value goes.
struct ValueOption {
  std::string_view shortName;  // empty when it has none
  std::string_view longName;
};

constexpr ValueOption kOutput{"-o", "--output"};
constexpr ValueOption kFilesFrom{"", "--files-from"};
constexpr ValueOption kIni{"", "--ini"};
constexpr ValueOption kJobs{"-j", "--jobs"};

// The value when argument is the option: from the next argument, from after
// "=" in the long form, or from right after the short name ("-j4").
std::optional<std::string_view> valueOf(const ValueOption& option,
                                        std::span<const std::string_view> arguments, std::size_t& i,
                                        bool& missing) {
  const std::string_view argument = arguments[i];
  if (argument == option.longName || (!option.shortName.empty() && argument == option.shortName)) {
    if (i + 1 == arguments.size()) {
      missing = true;
      return std::nullopt;
    }
    return arguments[++i];
  }
  if (argument.size() > option.longName.size() && argument.starts_with(option.longName) &&
      argument[option.longName.size()] == '=') {
    return argument.substr(option.longName.size() + 1);
  }
  if (!option.shortName.empty() && argument.size() > option.shortName.size() &&
      argument.starts_with(option.shortName)) {
    return argument.substr(option.shortName.size());
  }
  return std::nullopt;
}

CommandLine mistake(std::string_view message, std::string_view option) {
  CommandLine line;
  line.action = CommandLine::Action::Mistake;
  line.mistake = messages::fill(message, {.text = option});
  return line;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  for (const std::string_view argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::Help;
      return line;
    }
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    line.action = CommandLine::Action::Version;
    return line;
  }
  std::size_t i = 0;
  bool optionsEnded = false;  // by "--"
  for (; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      ++i;
      optionsEnded = true;
      break;
    }
    // "-" alone is standard input, the first aux file; so is anything that
    // does not begin with a dash.
    if (argument.size() < 2 || argument[0] != '-') break;
    bool missing = false;
    if (auto value = valueOf(kOutput, arguments, i, missing)) {
      line.output = std::string(*value);
    } else if (auto list = valueOf(kFilesFrom, arguments, i, missing)) {
      line.filesFrom = std::string(*list);
    } else if (auto ini = valueOf(kIni, arguments, i, missing)) {
      line.ini = std::string(*ini);
    } else if (auto jobs = valueOf(kJobs, arguments, i, missing)) {
      unsigned count = 0;
      const auto [end, error] = std::from_chars(jobs->data(), jobs->data() + jobs->size(), count);
      if (error != std::errc() || end != jobs->data() + jobs->size() || count == 0) {
        return mistake(messages::kJobsNotANumber, *jobs);
      }
      line.jobs = count;
    } else if (missing) {
      return mistake(messages::kOptionWithoutValue, argument);
    } else {
      return mistake(messages::kUnknownOption, argument);
    }
  }
  // After the first file, a word that begins with a dash is most likely an
  // option put in the wrong place: taken for a file, it would be converted
  // without it. "--" before the files lets such a name through.
  for (; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return mistake(messages::kOptionAfterFiles, argument);
    }
    line.auxFiles.emplace_back(trimTrailingBlanks(argument));
  }
  line.action = line.auxFiles.empty() && !line.filesFrom ? CommandLine::Action::Usage
                                                         : CommandLine::Action::Convert;
  return line;
}

}  // namespace tabrix
