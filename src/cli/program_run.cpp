#include "cli/program_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/help_text.h"
#include "input/readable_forms.h"
#include "cli/initialization_file.h"
#include "cli/name_list.h"
#include "cli/name_patterns.h"
#include "cli/run_planning.h"
#include "cli/messages.h"
#include "pipeline/run_pipeline.h"
#include "system/file_reading.h"
#include "system/folder_listing.h"
#include "system/input_files.h"
#include "system/machine.h"
#include "system/program_arguments.h"
#include "system/terminal.h"

namespace tabrix {
namespace {

std::string tryHelp(std::string_view program) {
  return messages::fill(messages::kTryHelp, {.program = program});
}

// Lines of text that name the program as it was called.
std::vector<std::string> linesFor(std::string_view program,
                                  std::span<const std::string_view> texts) {
  std::vector<std::string> lines;
  for (const std::string_view text : texts) {
    lines.push_back(messages::fill(text, {.program = program}));
  }
  return lines;
}

// --help: the usage lines, then the options.
int showHelp(std::string_view program) {
  return writeStandardOutput(
      consoleText(helpLines(program, compressedFormsRead(), archivesRead(), shellPatterns().programExpands),
                  isTerminal(stdout)));
}

// What the run tells, on the console: failures and notes alike, in the
// order of the inputs; no note nor warning when quiet.
class ConsoleReport : public RunReport {
 public:
  explicit ConsoleReport(bool quiet) : quiet_(quiet) {}
  void failure(std::string_view text) override { consoleMessage(text); }
  void note(std::string_view text) override {
    if (!quiet_) consoleMessage(text);
  }

 private:
  bool quiet_;
};

// The line a run ends with when any job was cut off, ended with an error or
// has no row of its own: only the counts that are not 0. Empty when all
// are. It is made in line's room, taken before the run: memory that runs
// out once the tables are written must not turn a run that converted
// everything into one that failed.
constexpr std::size_t kJobsCountedRoom = 512;

void makeJobsCountedLine(const JobCounts& counts, std::string& line) {
  line.clear();
  // A count as text, in room of its own.
  struct Number {
    explicit Number(std::int64_t n) {
      const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
      size = static_cast<std::size_t>(end - digits.data());
    }
    std::string_view text() const { return {digits.data(), size}; }
    std::array<char, 24> digits{};
    std::size_t size = 0;
  };
  const std::array<std::pair<std::int64_t, std::string_view>, 3> kinds = {{
      {counts.cutOff, messages::kJobsWereCutOff},
      {counts.errors, messages::kJobsEndedWithError},
      {counts.withoutRow, messages::kJobsWithoutRow},
  }};
  for (const auto& [n, what] : kinds) {
    if (n == 0) continue;
    if (line.empty()) {
      messages::fillInto(line, messages::kJobsCounted,
                         {.line = Number(n).text(), .text = Number(counts.jobs).text()});
    } else {
      line.append(", ").append(Number(n).text());
    }
    line.append(" ").append(what);
  }
}

// The columns: those of the command line, or of the initialization file,
// which is written first as a template when it is Tabrix.ini and missing.
// An empty text, or the message that ends the run.
std::string chooseColumns(const CommandLine& line, PropertySelection& selection) {
  if (line.columns) {
    selection = *line.columns;
    return {};
  }
  const std::string iniName = line.ini ? *line.ini : std::string(kInitializationFileName);
  try {
    if (!line.ini) {
      bool written = false;
      if (std::string warning = writeTemplateIfMissing(iniName, written); !warning.empty()) {
        // A folder that takes no new file (a shared or read-only one) still
        // converts, with the columns the template would have chosen.
        if (!line.quiet) consoleMessage(warning);
        selection = templateSelection();
        return {};
      }
      if (written && !line.quiet) {
        consoleMessage(messages::fill(messages::kTemplateWritten, {.ini = iniName}));
      }
    }
    std::vector<std::string> warnings;
    if (std::string problem = readPropertySelection(iniName, selection, warnings);
        !problem.empty()) {
      return problem;
    }
    if (!line.quiet) {
      for (const std::string& warning : warnings) consoleMessage(warning);
    }
  } catch (const std::bad_alloc&) {
    return messages::fill(messages::kIniOutOfMemory, {.ini = iniName});
  }
  return {};
}

// The aux files of the command line with each pattern its shell passed on
// (*.aux on Windows) replaced by the names it matches, in byte order; a
// name that stands for a file as typed is taken as it is. Empty when a
// pattern matches nothing, with the message.
std::string expandPatterns(std::vector<std::string>& auxFiles) {
  const ShellPatterns shell = shellPatterns();
  if (!shell.programExpands || std::none_of(auxFiles.begin(), auxFiles.end(), isNamePattern)) return {};
  std::vector<std::string> expanded;
  for (std::string& name : auxFiles) {
    if (!isNamePattern(name) || identifyFile(name).known) {
      expanded.push_back(std::move(name));
    } else if (expandNamePattern(name, listFolder, shell.ignoreCase, shell.backslashSeparates, expanded) == 0) {
      return messages::fill(messages::kPatternMatchesNothing, {.file = name});
    }
  }
  auxFiles = std::move(expanded);
  return {};
}

// Plans the run of the command line and runs it.
int convertInputs(CommandLine line, const PropertySelection& selection,
                  const ClosedStandardStreams& closed) {
  if (std::string problem = expandPatterns(line.auxFiles); !problem.empty()) return endRunEarly(problem);
  NameList listed;
  if (line.filesFrom) {
    try {
      if (std::string problem = readNameList(*line.filesFrom, line.nullSeparated, listed);
          !problem.empty()) {
        return endRunEarly(problem);
      }
    } catch (const std::bad_alloc&) {
      return endRunEarly(messages::fill(messages::kListOutOfMemory, {.file = *line.filesFrom}));
    }
  }
  const PlannedRun planned = planRun(
      line, listed,
      {identifyFile, listFolder, shellPatterns().ignoreCase, usableCores(),
       identifyOpenFile(openStandardInput()), closed.input, closed.output});
  if (!line.quiet) {
    for (const std::string& warning : planned.warnings) consoleMessage(warning);
  }
  if (!planned.refusals.empty()) {
    for (const std::string& refusal : planned.refusals) consoleMessage(refusal);
    return endRunEarly();
  }
  // A table each, while standard output (a file, a pipe) was perhaps meant
  // to get them all.
  const RunPlan& plan = planned.plan;
  const bool anyStandardInput = std::any_of(plan.inputs.begin(), plan.inputs.end(),
                                            [](const PlannedInput& input) { return input.standardInput; });
  if (plan.mode == TableMode::OnePerInput && plan.inputs.size() > 1 && !anyStandardInput &&
      !isTerminal(stdout) && !line.quiet) {
    const std::string count = std::to_string(plan.inputs.size());
    consoleMessage(messages::fill(messages::kTablesOfTheirOwn, {.line = count}));
  }
  if (addressSpaceLimited()) shareMemoryPoolsAmongThreads();
  keepFreedMemoryForReuse();
  ConsoleReport report(line.quiet);
  std::string counted;
  counted.reserve(kJobsCountedRoom);
  const RunOutcome outcome = runPipeline(planned.plan, selection, report);
  if (outcome.messageLost) consoleMessage(messages::kRunOutOfMemory);
  // A batch that warned of its jobs ends with their count, after every
  // message of its files.
  makeJobsCountedLine(outcome.jobs, counted);
  if (!counted.empty() && !line.quiet) consoleMessage(counted);
  return outcome.anyFailed ? endRunEarly() : 0;
}

}  // namespace

int runTabrix(std::string_view program, std::span<const std::string_view> arguments,
              const ClosedStandardStreams& closed) {
  const CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::Help:
      return showHelp(program);
    case CommandLine::Action::Version:
      return writeStandardOutput("Tabrix " TABRIX_VERSION "\n");
    case CommandLine::Action::ListColumns:
      return writeStandardOutput(columnListText());
    case CommandLine::Action::Template:
      return writeStandardOutput(templateFileText());
    case CommandLine::Action::Mistake: {
      consoleMessage(line.mistake);
      const std::string hint = tryHelp(program);
      consoleLines(std::span(&hint, 1));
      return endRunEarly();
    }
    case CommandLine::Action::Usage:
    case CommandLine::Action::Convert:
      break;
  }
  // The columns come first, so that every start without -c or --ini leaves
  // the template behind, whatever its command line.
  PropertySelection selection;
  if (std::string problem = chooseColumns(line, selection); !problem.empty()) {
    return endRunEarly(problem);
  }
  if (line.action == CommandLine::Action::Usage) {
    std::vector<std::string> lines = linesFor(program, messages::kUsageLines);
    lines.push_back(tryHelp(program));
    consoleLines(lines);
    return endRunEarly();
  }
  try {
    return convertInputs(line, selection, closed);
  } catch (const std::bad_alloc&) {
    return endRunEarly(std::string(messages::kRunOutOfMemory));
  }
}

}  // namespace tabrix
