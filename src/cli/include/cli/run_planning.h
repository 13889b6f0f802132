// Planning a run from its command line, before any file is read or
// written: the mode, each input and its table, the threads, and every
// reason to refuse the run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/folder_inputs.h"
#include "cli/name_list.h"
#include "pipeline/run_plan.h"
#include "system/file_reading.h"

namespace tabrix {

// The table of an aux file of that name: the name keeps its folder, loses
// its compression and archive suffixes (.gz, .bz2, .xz, .zst, .tar, .tgz,
// .tbz2, .txz, .tzst, .zip, in any letter case and combination), and then
// its extension (after the last dot of its file name) gives way to .mgx
// (.csv, .tsv for those forms); a file name without one gets it added.
std::string tableNameFor(std::string_view auxName, TableFormat format = TableFormat::Mgx);

// Whether a name's file name is hidden (begins with a dot): no table of an
// aux file is given such a name.
bool isHiddenName(std::string_view name);

// What the system tells of a name, of standard input and the cores the run
// may use; tests give their own.
struct PlanningSystem {
  std::function<FileIdentity(const std::string&)> identify;
  FolderLister listFolder;
  // Whether the file system takes names that differ only in ASCII letter
  // case for one file (Windows), so that two tables so named are one.
  bool namesIgnoreCase = false;
  unsigned cores = 1;
  FileIdentity standardInput;        // what descriptor 0 is
  bool standardInputClosed = false;  // at the program's start
  bool standardOutputClosed = false;
};

struct PlannedRun {
  RunPlan plan;
  // The messages of a run that is refused: nothing is read or written.
  std::vector<std::string> refusals;
  // Warnings of the plan, shown before the run (a subfolder left out).
  std::vector<std::string> warnings;
  // The aux files found in the folders given as inputs, which the plan's
  // inputs view: held apart, so that they stay where they are when the
  // plan moves.
  std::unique_ptr<NameList> found = std::make_unique<NameList>();
};

// listed: the names the list of --files-from gave, after those of the
// command line. A folder among them (named on the command line or in the
// list) stands for the aux files under it, which take its place. The
// plan's inputs are views of line's and listed's names, which must outlive
// it, and of the names found.
PlannedRun planRun(const CommandLine& line, const NameList& listed, const PlanningSystem& system);
// A plan of a command line or a list that goes at once would view freed
// names.
PlannedRun planRun(CommandLine&& line, const NameList& listed, const PlanningSystem& system) = delete;
PlannedRun planRun(const CommandLine& line, NameList&& listed, const PlanningSystem& system) = delete;

}  // namespace tabrix
