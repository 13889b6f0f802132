#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "auxfile/line_text.h"
#include "cli/property_names.h"
#include "cli/messages.h"

namespace tabrix {
namespace {

enum class Option {
  Output, FilesFrom, Null, Ini, Columns, Format, Jobs, Quiet, ListColumns, Template, Help, Version,
};

struct OptionName {
  char shortName;  // '\0' when it has none
  std::string_view longName;
  bool takesValue;
  Option option;
};

constexpr OptionName kOptions[] = {
    {'o', "output", true, Option::Output},
    {'\0', "files-from", true, Option::FilesFrom},
    {'0', "null", false, Option::Null},
    {'\0', "ini", true, Option::Ini},
    {'c', "columns", true, Option::Columns},
    {'\0', "format", true, Option::Format},
    {'j', "jobs", true, Option::Jobs},
    {'q', "quiet", false, Option::Quiet},
    {'\0', "list-columns", false, Option::ListColumns},
    {'\0', "template", false, Option::Template},
    {'h', "help", false, Option::Help},
    {'\0', "version", false, Option::Version},
};

const OptionName* longOption(std::string_view name) {
  for (const OptionName& option : kOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const OptionName* shortOption(char name) {
  for (const OptionName& option : kOptions) {
    if (option.shortName != '\0' && option.shortName == name) return &option;
  }
  return nullptr;
}

// A word of one dash that begins with a long option's name ("-output") is
// that option with a dash missing, not a bundle of one-letter options: taken
// as "-o utput" it would write a file named "utput".
bool spellsALongOption(std::string_view afterDash) {
  for (const OptionName& option : kOptions) {
    if (afterDash.starts_with(option.longName)) return true;
  }
  return false;
}

// The hint that names the long option nearest to one that names none
// ("; did you mean '--columns'?"); empty when none is near enough to be
// meant, beyond a third of its length (and one).
std::string nearestOptionHint(std::string_view name) {
  const OptionName* nearest = nullptr;
  std::size_t least = std::max<std::size_t>(1, name.size() / 3);
  for (const OptionName& option : kOptions) {
    const std::size_t d = nameDistance(name, option.longName);
    if (d <= least && (nearest == nullptr || d < least)) {
      nearest = &option;
      least = d;
    }
  }
  if (nearest == nullptr) return {};
  return messages::fill(messages::kHintNearest,
                        {.text = std::string("'--").append(nearest->longName).append("'")});
}

class Parser {
 public:
  explicit Parser(CommandLine& line) : line_(line) {}

  // Takes an option as spelled, with its value for one that takes a value.
  void take(const OptionName& option, std::string_view spelled, std::string_view value) {
    switch (option.option) {
      case Option::Output:
        takeName(line_.output, spelled, value);
        break;
      case Option::FilesFrom:
        takeName(line_.filesFrom, spelled, value);
        break;
      case Option::Ini:
        takeName(line_.ini, spelled, value);
        break;
      case Option::Null:
        line_.nullSeparated = true;
        break;
      case Option::Columns:
        takeColumns(spelled, value);
        break;
      case Option::Format:
        takeFormat(value);
        break;
      case Option::Jobs:
        takeJobs(value);
        break;
      case Option::Quiet:
        line_.quiet = true;
        break;
      case Option::ListColumns:
        show(CommandLine::Action::ListColumns);
        break;
      case Option::Template:
        show(CommandLine::Action::Template);
        break;
      case Option::Help:
        show(CommandLine::Action::Help);
        break;
      case Option::Version:
        show(CommandLine::Action::Version);
        break;
    }
  }

  void fail(std::string_view message, std::string_view text, std::string_view hint = {}) {
    if (mistake_.empty()) mistake_ = messages::fill(message, {.text = text, .hint = hint});
  }
  // A mistake in a value, told with the value.
  void failWithValue(std::string_view message, std::string_view text, std::string_view value) {
    if (mistake_.empty()) mistake_ = messages::fill(message, {.line = value, .text = text});
  }

  void finish() {
    if (shown_) {
      line_.action = *shown_;
    } else if (!mistake_.empty()) {
      line_.action = CommandLine::Action::Mistake;
      line_.mistake = mistake_;
    } else if (line_.columns && line_.ini) {
      line_.action = CommandLine::Action::Mistake;
      line_.mistake = messages::kColumnsAndIni;
    } else {
      line_.action = line_.auxFiles.empty() && !line_.filesFrom ? CommandLine::Action::Usage
                                                                : CommandLine::Action::Convert;
    }
  }

 private:
  void show(CommandLine::Action action) {
    if (!shown_) shown_ = action;
  }

  // An empty name names no file: refused before anything is read, as a
  // table of that name could be opened only after every input was read.
  void takeName(std::optional<std::string>& name, std::string_view spelled,
                std::string_view value) {
    if (value.empty()) {
      fail(messages::kEmptyName, spelled);
      return;
    }
    name = std::string(value);
  }

  // Names separated by commas; blanks around a name do not count, and
  // another -c adds its names after these.
  void takeColumns(std::string_view spelled, std::string_view list) {
    PropertySelection& columns = line_.columns ? *line_.columns : line_.columns.emplace();
    const std::size_t before = columns.positions.size();
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      const std::string_view name = trimBlanks(list.substr(start, comma - start));
      start = comma + 1;
      if (name.empty()) continue;
      const std::size_t position = propertyNamed(name);
      if (position == 0) {
        fail(messages::kUnknownProperty, name, propertiesHint(nearestProperties(name)));
        return;
      }
      columns.positions.push_back(position);
    }
    if (columns.positions.size() == before) fail(messages::kNoColumns, spelled);
  }

  // In any letter case.
  void takeFormat(std::string_view value) {
    std::string lower(value);
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "mgx") {
      line_.format = TableFormat::Mgx;
    } else if (lower == "csv") {
      line_.format = TableFormat::Csv;
    } else if (lower == "tsv") {
      line_.format = TableFormat::Tsv;
    } else {
      fail(messages::kUnknownFormat, value);
    }
  }

  void takeJobs(std::string_view value) {
    unsigned count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc() || end != value.data() + value.size() || count == 0) {
      fail(messages::kJobsNotANumber, value);
      return;
    }
    line_.jobs = count;
  }

  CommandLine& line_;
  std::optional<CommandLine::Action> shown_;
  std::string mistake_;
};

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  Parser parser(line);
  bool optionsEnded = false;  // by "--"
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // "-" alone is standard input; a word without a leading dash is a file.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      line.auxFiles.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const bool hasNext = i + 1 < arguments.size();
    if (argument.starts_with("--")) {
      // --name, --name=value or --name value.
      const std::size_t equals = argument.find('=');
      const std::string_view spelled = argument.substr(0, equals);
      const OptionName* option = longOption(spelled.substr(2));
      if (option == nullptr) {
        parser.fail(messages::kUnknownOption, spelled, nearestOptionHint(spelled.substr(2)));
      } else if (!option->takesValue) {
        if (equals != std::string_view::npos) {
          parser.fail(messages::kOptionTakesNoValue, spelled);
        } else {
          parser.take(*option, spelled, {});
        }
      } else if (equals != std::string_view::npos) {
        parser.take(*option, spelled, argument.substr(equals + 1));
      } else if (hasNext) {
        parser.take(*option, spelled, arguments[++i]);
      } else {
        parser.fail(messages::kOptionWithoutValue, spelled);
      }
      continue;
    }
    // One dash: one-letter options, those without a value bundled ("-0h"),
    // the last perhaps with its value joined ("-j4", "-oall.mgx") or next.
    const std::string_view letters = argument.substr(1);
    if (spellsALongOption(letters)) {
      parser.fail(messages::kLongOptionWithOneDash, argument.substr(0, argument.find('=')));
      continue;
    }
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const std::string spelled = {'-', letters[k]};
      const OptionName* option = shortOption(letters[k]);
      if (option == nullptr) {
        parser.fail(messages::kUnknownOption, spelled);
        break;
      }
      if (!option->takesValue) {
        parser.take(*option, spelled, {});
        continue;
      }
      if (k + 1 < letters.size() && letters[k + 1] == '=') {
        // "-o=x.mgx" would name a table "=x.mgx": the long option's way of
        // joining a value, taken for the short one's.
        parser.failWithValue(messages::kValueAfterEquals, spelled, letters.substr(k + 2));
      } else if (k + 1 < letters.size()) {
        parser.take(*option, spelled, letters.substr(k + 1));
      } else if (hasNext) {
        parser.take(*option, spelled, arguments[++i]);
      } else {
        parser.fail(messages::kOptionWithoutValue, spelled);
      }
      break;
    }
  }
  parser.finish();
  return line;
}

}  // namespace tabrix
