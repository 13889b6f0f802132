/*
 * Takes the program from its arguments to its exit code. Help, version and a mistaken command line
 * are answered first, before the initialization file is touched. Then the stream for messages is
 * chosen, the initialization file gives the property selection, and the inputs are planned and run
 * with it. The steps that can fail with a message return it as a string, empty on success, and
 * endRunEarly turns it into the exit code.
 */
#include "cli/program_run.h"

#include <algorithm>
#include <new>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/initialization_file.h"
#include "cli/name_list.h"
#include "cli/run_planning.h"
#include "pipeline/messages.h"
#include "pipeline/run_pipeline.h"
#include "system/file_reading.h"
#include "system/machine.h"

namespace tabrix {
namespace {

void writeUsage(std::FILE* out = stdout) {
  for (const std::string_view line : messages::kUsageLines) consoleLine(line, out);
}

// What the run tells, on the console.
class ConsoleReport : public RunReport {
 public:
  explicit ConsoleReport(std::FILE* out) : out_(out) {}
  void failure(std::string_view text) override { consoleLine(text, out_); }
  // Unlike failures, notes do not follow the stream chosen for this run.
  void note(std::string_view text) override { consoleNote(text); }

 private:
  std::FILE* out_;
};

// Plans the run of the command line and runs it.
int convertInputs(const CommandLine& line, const PropertySelection& selection, std::FILE* out) {
  std::vector<std::string> listed;
  // Without a list file, listed stays empty and planning has the command line alone to go by.
  if (line.filesFrom) {
    if (std::string problem = readNameList(*line.filesFrom, listed); !problem.empty()) {
      return endRunEarly(problem, out);
    }
  }
  const PlannedRun planned = planRun(line, listed, {identifyFile, usableCores()});
  // One refusal is enough to stop the run before any input is converted, but all of them are shown
  // first.
  if (!planned.refusals.empty()) {
    for (const std::string& refusal : planned.refusals) consoleLine(refusal, out);
    return endRunEarly(std::nullopt, out);
  }
  // Done before runPipeline, so that the setting is in place when the conversion starts.
  if (addressSpaceLimited()) shareMemoryPoolsAmongThreads();
  ConsoleReport report(out);
  const RunOutcome outcome = runPipeline(planned.plan, selection, report);
  return outcome.anyFailed ? endRunEarly(std::nullopt, out) : 0;
}

}  // namespace

int runTabrix(std::span<const std::string_view> arguments) {
  const CommandLine line = parseCommandLine(arguments);
  if (line.action == CommandLine::Action::Help) {
    writeUsage();
    for (const std::string_view text : messages::kOptionLines) consoleLine(text);
    return 0;
  }
  if (line.action == CommandLine::Action::Version) {
    consoleLine(" Tabrix " TABRIX_VERSION);
    return 0;
  }
  if (line.action == CommandLine::Action::Mistake) {
    consoleLine(line.mistake);
    writeUsage();
    return endRunEarly(std::nullopt);
  }
  // With a table on standard output, messages go to standard error, so
  // that a pipeline never mixes the two.
  const bool tableToStandardOutput =
      line.output ? *line.output == kStandardStream || *line.output == "/dev/stdout"
                  : std::ranges::count(line.auxFiles, kStandardStream) > 0;
  // A named output decides alone: with a table going to out.mgx, messages stay on standard output
  // even when an input is the standard stream.
  std::FILE* const out = tableToStandardOutput ? stderr : stdout;

  // The initialization file comes first, so that every start leaves the
  // template behind, whatever its command line; one the user named is
  // never created.
  const std::string iniName = line.ini ? *line.ini : std::string(kInitializationFileName);
  PropertySelection selection;
  try {
    if (!line.ini) {
      bool written = false;
      if (std::string problem = writeTemplateIfMissing(iniName, written); !problem.empty()) {
        return endRunEarly(problem, out);
      }
      if (written) consoleNote(messages::fill(messages::kTemplateWritten, {.ini = iniName}));
    }
    std::vector<std::string> warnings;
    if (std::string problem = readPropertySelection(iniName, selection, warnings);
        !problem.empty()) {
      return endRunEarly(problem, out);
    }
    // Warnings do not end the run; the selection is used all the same.
    for (const std::string& warning : warnings) consoleNote(warning);
  } catch (const std::bad_alloc&) {
    return endRunEarly(messages::fill(messages::kIniOutOfMemory, {.ini = iniName}), out);
  }

  // Reached only after the initialization file is dealt with, so a start with nothing to convert
  // still leaves the template before it shows the usage.
  if (line.action != CommandLine::Action::Convert) {
    writeUsage(out);
    return endRunEarly(std::nullopt, out);
  }
  // A handler of its own, so that memory running out here is reported for the run and not for the
  // initialization file.
  try {
    return convertInputs(line, selection, out);
  } catch (const std::bad_alloc&) {
    return endRunEarly(std::string(messages::kRunOutOfMemory), out);
  }
}

}  // namespace tabrix
