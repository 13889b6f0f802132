#include "cli/program_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/initialization_file.h"
#include "cli/input_job.h"
#include "cli/input_list.h"
#include "cli/messages.h"
#include "cli/ordered_jobs.h"
#include "cli/progress_line.h"
#include "system/file_handle.h"
#include "system/replacement_file.h"
#include "system/system_errors.h"
#include "table/row_composition.h"

namespace tabrix {
namespace {

// Rows waiting for the rows before them hold at most this much memory in
// all; the rest waits in spill files.
constexpr std::size_t kWaitingRowMemory = std::size_t{32} << 20;
constexpr std::size_t kLeastRowMemory = std::size_t{64} << 10;
constexpr std::size_t kMostRowMemory = std::size_t{4} << 20;
// Inputs started and not yet taken: up to twice the workers, so that a
// worker finds a next input while the first of them is still being
// converted, but no more than the tables being written that a signal can
// still remove.
constexpr std::size_t kMostStartedAhead = 48;
// Beyond this many, converting threads would wait for the one that reads
// and cuts the blocks.
constexpr unsigned kMostBlockConverters = 4;

void writeUsage(std::FILE* out = stdout) {
  for (const std::string_view line : messages::kUsageLines) consoleLine(line, out);
}

std::string tableWriteFailure(std::string_view tableName, int errorNumber) {
  return messages::fill(messages::kTableWriteFailed,
                        {.table = tableName, .reason = systemErrorText(errorNumber)});
}

// The table of all inputs, written as their rows are taken in order.
class CombinedTable : public TableSink {
 public:
  CombinedTable(std::string name, ReplacementFile file)
      : name_(std::move(name)), file_(std::move(file)) {}
  bool write(std::string_view bytes) override {
    return writeAll(file_.descriptor(), bytes, errorNumber_);
  }

  // Adds the rows of one input after those before; false when they could
  // not be written, with the message in problem.
  bool add(JobOutcome& outcome, const std::string& header, std::string& problem) {
    if (outcome.rows == nullptr || outcome.rowCount == 0) return true;
    if (rows_ == 0 && !write(header)) {
      problem = tableWriteFailure(name_, errorNumber_);
      return false;
    }
    if (!outcome.rows->replay(*this, rows_)) {
      problem = tableWriteFailure(name_, errorNumber_ != 0 ? errorNumber_
                                                           : outcome.rows->errorNumber());
      return false;
    }
    rows_ += outcome.rowCount;
    return true;
  }
  // Gives the table its name; the message when that failed.
  std::optional<std::string> commit() {
    if (const int error = file_.commit(); error != 0) return tableWriteFailure(name_, error);
    return std::nullopt;
  }
  void discard() { file_.discard(); }

 private:
  std::string name_;
  ReplacementFile file_;
  std::int64_t rows_ = 0;
  int errorNumber_ = 0;
};

unsigned threadsFor(const CommandLine& line) {
  if (line.jobs != 0) return line.jobs;
  return std::max(1u, std::thread::hardware_concurrency());
}

// Converts every input of the command line, in the order given.
int convertInputs(const CommandLine& line, const PropertySelection& selection, std::FILE* out) {
  // One aux file alone is converted as Tabrix always did: to its own
  // table, named by -o when given.
  const bool single = line.auxFiles.size() == 1 && !line.filesFrom;
  const unsigned workers = single ? 1 : threadsFor(line);
  const std::size_t ahead =
      std::max<std::size_t>(workers, std::min<std::size_t>(2 * workers, kMostStartedAhead));
  JobPlan plan{.selection = selection};
  plan.alone = single;
  // One file's blocks are converted on up to kMostBlockConverters threads
  // beside the one that reads them; with one thread, all on one.
  if (single && threadsFor(line) > 1) {
    plan.blockConverters = std::min(threadsFor(line), kMostBlockConverters);
  }
  plan.combined = line.output.has_value() && !single;
  if (plan.combined) plan.combinedTable = *line.output;
  if (single && line.output) plan.ownTableName = *line.output;
  plan.rowMemory = std::clamp(kWaitingRowMemory / ahead, kLeastRowMemory, kMostRowMemory);

  std::optional<CombinedTable> combined;
  if (plan.combined) {
    const auto table = [&](std::string_view message, const std::string& reason = {}) {
      return messages::fill(message, {.table = plan.combinedTable, .reason = reason});
    };
    ReplacementFile file;
    if (plan.combinedTable == kStandardStream) {
      file = ReplacementFile::standardOutput();
    } else {
      int error = 0;
      file = ReplacementFile::open(plan.combinedTable, error);
      switch (classifyOpenError(error)) {
        case OpenFailure::None:
          break;
        case OpenFailure::General:
          return endRunEarly(table(messages::kTableInUse), out);
        case OpenFailure::Listed:
          return endRunEarly(table(messages::kTableCannotOpen, systemErrorText(error)), out);
      }
    }
    combined.emplace(plan.combinedTable, std::move(file));
  }
  const std::string header = plan.combined ? tableHeaderLines(selection) : std::string();

  InputList inputs(line.auxFiles, line.filesFrom);
  ProgressLine progress(stderr, 0);
  std::uint64_t done = 0;
  std::uint64_t rows = 0;
  bool anyFailed = false;
  bool anyConverted = false;
  bool tableLost = false;  // the table of all inputs cannot be written whole
  JobCallbacks callbacks;
  callbacks.next = [&](InputJob& job) { return inputs.next(job); };
  callbacks.run = [&](const InputJob& job) { return runInputJob(job, plan); };
  callbacks.waiting = [&] {
    if (!single) progress.updateFiles(done, inputs.given(), rows);
  };
  callbacks.take = [&](JobOutcome& outcome) {
    if (!outcome.lines.empty()) progress.erase();
    for (const JobOutcome::Line& told : outcome.lines) {
      if (told.note) {
        consoleNote(told.text);
      } else {
        consoleLine(told.text, out);
      }
    }
    ++done;
    anyFailed = anyFailed || outcome.failed;
    anyConverted = anyConverted || outcome.converted;
    if (outcome.inputIsTable) {
      tableLost = true;
      return false;
    }
    if (combined) {
      std::string problem;
      if (!combined->add(outcome, header, problem)) {
        progress.erase();
        consoleLine(problem, out);
        anyFailed = tableLost = true;
        return false;
      }
    } else if (outcome.table.isOpen()) {
      if (const int error = outcome.table.commit(); error != 0) {
        progress.erase();
        consoleLine(tableWriteFailure(outcome.tableName, error), out);
        anyFailed = true;
      }
    }
    rows += static_cast<std::uint64_t>(outcome.rowCount);
    if (!single) progress.updateFiles(done, inputs.given(), rows);
    return true;
  };
  runJobsInOrder(workers, ahead, callbacks);
  progress.erase();

  if (!inputs.problem().empty()) {
    consoleLine(inputs.problem(), out);
    anyFailed = tableLost = true;
  }
  if (combined) {
    // The table is written when every input that could be read was
    // converted; a run in which every input failed leaves the old one.
    if (tableLost || (anyFailed && !anyConverted)) {
      combined->discard();
    } else if (std::optional<std::string> problem = combined->commit()) {
      consoleLine(*problem, out);
      anyFailed = true;
    }
  }
  return anyFailed ? endRunEarly(std::nullopt, out) : 0;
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
      line.output ? *line.output == kStandardStream
                  : std::ranges::count(line.auxFiles, kStandardStream) > 0;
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
    for (const std::string& warning : warnings) consoleNote(warning);
  } catch (const std::bad_alloc&) {
    return endRunEarly(messages::fill(messages::kIniOutOfMemory, {.ini = iniName}), out);
  }

  if (line.action != CommandLine::Action::Convert) {
    writeUsage(out);
    return endRunEarly(std::nullopt, out);
  }
  const auto standardInputs = std::ranges::count(line.auxFiles, kStandardStream) +
                              (line.filesFrom == kStandardStream ? 1 : 0);
  if (standardInputs > 1) return endRunEarly(std::string(messages::kStandardInputTwice), out);
  try {
    return convertInputs(line, selection, out);
  } catch (const std::bad_alloc&) {
    return endRunEarly(std::string(messages::kRunOutOfMemory), out);
  }
}

}  // namespace tabrix
