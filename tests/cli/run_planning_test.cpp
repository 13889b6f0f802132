#include "cli/run_planning.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/messages.h"

namespace tabrix {
namespace {

TEST(TableName, KeepsTheFolderDropsPackingAndReplacesTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"benzene.aux", "benzene.mgx"},
      {"run1.out", "run1.mgx"},
      {"x.aux", "x.mgx"},
      {"runs/x.aux", "runs/x.mgx"},
      {"dir.d/x.aux", "dir.d/x.mgx"},
      // No extension: .mgx is added, and a folder's dot is not the file's.
      {"water", "water.mgx"},
      {"runs/ab", "runs/ab.mgx"},
      {"abc", "abc.mgx"},
      {"dir.d/run", "dir.d/run.mgx"},
      // Compression and archive suffixes go first, in any combination and
      // letter case.
      {"run.aux.gz", "run.mgx"},
      {"runs/x.gz", "runs/x.mgx"},
      {"run.gz", "run.mgx"},
      {"runs.tar.gz", "runs.mgx"},
      {"runs.TAR.BZ2", "runs.mgx"},
      {"runs.tgz", "runs.mgx"},
      {"runs.tar.zst", "runs.mgx"},
      {"runs.zip", "runs.mgx"},
      {"x.aux.tar.xz", "x.mgx"},
      {"RUN.AUX.ZST", "RUN.mgx"},
      {"a.b.aux", "a.b.mgx"},
      // UTF-8 names are cut at their dots, never inside a character.
      {"\xCE\xA9mega_\xC3\xA9.aux", "\xCE\xA9mega_\xC3\xA9.mgx"},
      // Names that would be hidden.
      {".aux", ".mgx"},
      {".gz", ".mgx"},
  };
  for (const auto& [aux, table] : cases) EXPECT_EQ(tableNameFor(aux), table) << aux;
  EXPECT_TRUE(isHiddenName(tableNameFor(".aux")));
  EXPECT_TRUE(isHiddenName("runs/.mgx"));
  EXPECT_FALSE(isHiddenName("runs.d/x.mgx"));
}

// A file system of a few names, some of them links to one file, and
// standard input redirected from the file of "/dev/stdin", if any.
// The folders' entries, by the folder's name as listed; a folder that is
// not there cannot be read.
using Folders = std::map<std::string, std::vector<FolderEntry>>;

PlanningSystem systemWith(std::map<std::string, FileIdentity> files, unsigned cores = 8,
                          Folders folders = {}) {
  const auto identify = [files](const std::string& name) {
    const auto found = files.find(name);
    return found == files.end() ? FileIdentity{} : found->second;
  };
  const auto list = [folders](const std::string& name, std::vector<FolderEntry>& entries, int& error) {
    const auto found = folders.find(name);
    if (found == folders.end()) {
      error = EACCES;
      return false;
    }
    entries = found->second;
    return true;
  };
  return {identify, list, false, cores, identify("/dev/stdin"), false};
}

FileIdentity file(std::uint64_t number, std::uint64_t size = 100) {
  return {true, 1, number, true, false, size};
}

FileIdentity folder(std::uint64_t number) { return {true, 1, number, false, true, 0}; }

CommandLine commandLine(std::vector<std::string> files, std::optional<std::string> output = {},
                        std::optional<std::string> list = {}, unsigned jobs = 0) {
  CommandLine line;
  line.action = CommandLine::Action::Convert;
  line.auxFiles = std::move(files);
  line.output = std::move(output);
  line.filesFrom = std::move(list);
  line.jobs = jobs;
  return line;
}

// A plan with the command line and the list whose names it views, kept
// where they stand while the plan is looked at.
struct KeptPlan {
  CommandLine line;
  NameList listed;
  PlannedRun run;
};

std::unique_ptr<KeptPlan> plan(CommandLine line, NameList listed, const PlanningSystem& system) {
  auto kept = std::make_unique<KeptPlan>(KeptPlan{std::move(line), std::move(listed), {}});
  kept->run = planRun(kept->line, kept->listed, system);
  return kept;
}

TEST(RunPlan, ModesAndTables) {
  const PlanningSystem system = systemWith({{"a.aux", file(1)}, {"b.aux", file(2)}});
  struct Case {
    const char* name;
    CommandLine line;
    TableMode mode;
    std::vector<std::string> tables;
    std::vector<std::size_t> tableOfInput;
  };
  const Case cases[] = {
      {"one file", commandLine({"a.aux"}), TableMode::OnePerInput, {"a.mgx"}, {0}},
      {"a table each", commandLine({"a.aux", "b.aux"}), TableMode::OnePerInput,
       {"a.mgx", "b.mgx"}, {0, 1}},
      {"one of all", commandLine({"a.aux", "b.aux"}, "all.mgx"), TableMode::OneOfAll,
       {"all.mgx"}, {0, 0}},
      {"standard output", commandLine({"a.aux", "b.aux"}, "-"), TableMode::StandardOutput, {"-"},
       {0, 0}},
      {"standard output by name", commandLine({"a.aux"}, "/dev/stdout"),
       TableMode::StandardOutput, {"/dev/stdout"}, {0}},
      {"a filter", commandLine({"-"}), TableMode::StandardOutput, {"-"}, {0}},
      {"standard input among files", commandLine({"a.aux", "-"}), TableMode::OnePerInput,
       {"a.mgx", "-"}, {0, 1}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<KeptPlan> kept = plan(c.line, {}, system);
    const PlannedRun& run = kept->run;
    EXPECT_TRUE(run.refusals.empty()) << c.name;
    EXPECT_EQ(run.plan.mode, c.mode) << c.name;
    std::vector<std::string> tables;
    for (const PlannedTable& table : run.plan.tables) tables.push_back(table.name);
    EXPECT_EQ(tables, c.tables) << c.name;
    std::vector<std::size_t> tableOfInput;
    for (const PlannedInput& input : run.plan.inputs) tableOfInput.push_back(input.table);
    EXPECT_EQ(tableOfInput, c.tableOfInput) << c.name;
  }
}

TEST(RunPlan, ListedNamesFollowTheCommandLineAndAreFilesEvenWhenNamedDash) {
  // A listed name longer than a string holds in itself.
  const std::string listed = "listed/b_of_a_long_name.aux";
  const std::unique_ptr<KeptPlan> kept =
      plan(commandLine({"a.aux"}, "all.mgx", "list.txt"), {listed, "-"},
           systemWith({{"a.aux", file(1, 10)}, {listed, file(2, 20)}}));
  const PlannedRun& run = kept->run;
  ASSERT_TRUE(run.refusals.empty());
  ASSERT_EQ(run.plan.inputs.size(), 3u);
  EXPECT_EQ(run.plan.inputs[1].name, listed);
  EXPECT_EQ(run.plan.inputs[1].size, 20u);
  EXPECT_FALSE(run.plan.inputs[2].standardInput);
}

TEST(RunPlan, Refusals) {
  // x.aux and its hard link y.aux, a list, and an existing table z.mgx that
  // is a link to the table of w.aux.
  const PlanningSystem system =
      systemWith({{"x.aux", file(1)}, {"y.aux", file(1)}, {"list.txt", file(3)},
                  {"w.aux", file(4)}, {"w.mgx", file(5)}, {"links/w.mgx", file(5)},
                  {"links/w.aux", file(6)}, {"outdir", folder(7)}, {"t.aux", file(8)},
                  {"t.mgx", folder(9)}, {"runs/", folder(10)}, {"runs", folder(10)},
                  {"/dev/stdin", file(11)}, {"s.aux", file(11)}, {"Tabrix.ini", file(12)},
                  {"cols.ini", file(13)}, {"cols.mgx", file(13)}});
  struct Case {
    const char* name;
    CommandLine line;
    NameList listed;
    std::vector<std::string> refusals;
  };
  const auto fill = [](std::string_view message, messages::Fill with) {
    return messages::fill(message, with);
  };
  const Case cases[] = {
      {"two inputs, one table", commandLine({"p.aux", "p.aux.gz"}), {},
       {fill(messages::kTwoInputsOneTable,
             {.file = "p.aux", .table = "p.mgx", .text = "p.aux.gz"})}},
      {"two archives, one table", commandLine({"runs.tar.gz", "runs.zip"}), {},
       {fill(messages::kTwoInputsOneTable,
             {.file = "runs.tar.gz", .table = "runs.mgx", .text = "runs.zip"})}},
      {"the same table written two ways", commandLine({"run.aux", "./run.txt"}), {},
       {fill(messages::kTwoInputsOneTable,
             {.file = "run.aux", .table = "./run.mgx", .text = "./run.txt"})}},
      {"two names of one table file", commandLine({"w.aux", "links/w.aux"}), {},
       {fill(messages::kTwoInputsOneTable,
             {.file = "w.aux", .table = "links/w.mgx", .text = "links/w.aux"})}},
      {"the output is an input", commandLine({"x.aux", "b.aux"}, "x.aux"), {},
       {fill(messages::kTableIsAux, {.table = "x.aux"})}},
      {"the output is a hard link of an input", commandLine({"x.aux", "b.aux"}, "y.aux"), {},
       {fill(messages::kTableIsAux, {.table = "y.aux"})}},
      {"the output is a listed input", commandLine({}, "b.aux", "list.txt"), {"b.aux"},
       {fill(messages::kTableIsAux, {.table = "b.aux"})}},
      {"an input's table is an input", commandLine({"x.mgx"}), {},
       {fill(messages::kTableIsAux, {.table = "x.mgx"})}},
      {"the output is the list", commandLine({}, "list.txt", "list.txt"), {"x.aux"},
       {fill(messages::kTableIsList, {.table = "list.txt"})}},
      {"a hidden table", commandLine({"runs/.aux"}), {},
       {fill(messages::kNoTableName, {.file = "runs/.aux", .table = "runs/.mgx"})}},
      {"standard input twice", commandLine({"-"}, {}, "-"), {},
       {std::string(messages::kStandardInputTwice)}},
      {"the output is a directory", commandLine({"x.aux"}, "outdir"), {},
       {fill(messages::kTableIsDirectory, {.table = "outdir"})}},
      {"an input's table is a directory", commandLine({"t.aux"}), {},
       {fill(messages::kTableIsDirectory, {.table = "t.mgx"})}},
      {"the output is standard error", commandLine({"x.aux"}, "/dev/stderr"), {},
       {fill(messages::kTableIsStandardError, {.table = "/dev/stderr"})}},
      // Standard input is redirected from s.aux: a table there replaces
      // what is read, as an aux file or as the list.
      {"the output is standard input", commandLine({"-"}, "s.aux"), {},
       {fill(messages::kTableIsAux, {.table = "s.aux"})}},
      {"the output is standard input by name", commandLine({"x.aux", "-"}, "/dev/stdin"), {},
       {fill(messages::kTableIsAux, {.table = "/dev/stdin"})}},
      {"the output is the list on standard input", commandLine({}, "s.aux", "-"), {"x.aux"},
       {fill(messages::kTableIsList, {.table = "s.aux"})}},
      {"standard input not read", commandLine({"x.aux"}, "s.aux"), {}, {}},
      // The initialization file holds the choice of columns.
      {"the output is Tabrix.ini", commandLine({"x.aux"}, "./Tabrix.ini"), {},
       {fill(messages::kTableIsInitializationFile, {.table = "./Tabrix.ini"})}},
      {"an input's table is the initialization file",
       [] {
         CommandLine line = commandLine({"cols.aux"});
         line.ini = "cols.ini";
         return line;
       }(),
       {},
       {fill(messages::kTableIsInitializationFile, {.table = "cols.mgx"})}},
      // A folder stands for the aux files under it: none is an error.
      {"an input is a folder without aux files", commandLine({"runs/", "x.aux"}), {},
       {fill(messages::kFolderCannotBeRead, {.file = "runs/", .reason = std::strerror(EACCES)})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan(c.line, c.listed, system)->run.refusals, c.refusals) << c.name;
  }
}

// Where names ignore letter case (Windows), tables that differ only in it
// are one file, and two inputs that would give them are refused.
TEST(RunPlan, TablesThatDifferInLetterCaseAloneAreOneWhereNamesIgnoreIt) {
  PlanningSystem system = systemWith({{"r/P.AUX", file(1)}, {"r/p.aux", file(2)}});
  const CommandLine line = commandLine({"r/P.AUX", "r/p.aux"});
  EXPECT_TRUE(plan(line, {}, system)->run.refusals.empty());
  system.namesIgnoreCase = true;
  EXPECT_EQ(plan(line, {}, system)->run.refusals,
            std::vector<std::string>{messages::fill(
                messages::kTwoInputsOneTable, {.file = "r/P.AUX", .table = "r/p.mgx", .text = "r/p.aux"})});
  // The output named as an input in another case is that input.
  EXPECT_EQ(plan(commandLine({"r/p.aux"}, "R/P.aux"), {}, system)->run.refusals,
            std::vector<std::string>{messages::fill(messages::kTableIsAux, {.table = "R/P.aux"})});
}

// A folder, named on the command line or in the list, stands for the aux
// files under it in the byte order of their paths, in its place among the
// inputs; other files, hidden entries and links to folders are passed over.
TEST(RunPlan, AFolderStandsForTheAuxFilesUnderIt) {
  using Kind = FolderEntry::Kind;
  const Folders folders = {
      {"runs/",
       {{"b.aux", Kind::File}, {"sub", Kind::Folder}, {"a.AUX", Kind::File}, {"notes.txt", Kind::File},
        {"c.aux.gz", Kind::File}, {"a-b", Kind::Folder}, {"linked", Kind::LinkToFolder},
        {".hidden.aux", Kind::File}, {".git", Kind::Folder}, {"d.tar.gz", Kind::File},
        {"e.mgx", Kind::File}, {"fifo.aux", Kind::Other}}},
      {"runs/sub/", {{"z.aux", Kind::File}, {"deeper", Kind::Folder}, {"locked", Kind::Folder},
                     {"System Volume Information", Kind::Folder, true}}},
      {"runs/sub/deeper/", {{"y.zip", Kind::File}}},
      {"runs/a-b/", {{"x.aux", Kind::File}}},
      {"empty/", {{"notes.txt", Kind::File}, {"sub", Kind::Folder}}},
      {"empty/sub/", {}},
  };
  std::map<std::string, FileIdentity> files = {
      {"runs", folder(1)}, {"empty", folder(2)}, {"first.aux", file(3)}, {"last.aux", file(4)},
      {"locked", folder(5)}};
  std::uint64_t number = 10;
  const std::vector<std::string> under = {"runs/a-b/x.aux", "runs/a.AUX",        "runs/b.aux",
                                          "runs/c.aux.gz",  "runs/d.tar.gz",     "runs/sub/deeper/y.zip",
                                          "runs/sub/z.aux"};
  for (const std::string& name : under) files[name] = file(number++);
  const PlanningSystem system = systemWith(files, 8, folders);

  const auto names = [](const PlannedRun& run) {
    std::vector<std::string> shown;
    for (const PlannedInput& input : run.plan.inputs) shown.emplace_back(input.name);
    return shown;
  };
  std::vector<std::string> expected = {"first.aux"};
  expected.insert(expected.end(), under.begin(), under.end());
  expected.push_back("last.aux");
  // Each its own table beside it, as if it had been named.
  const auto each = plan(commandLine({"first.aux", "runs", "last.aux"}), {}, system);
  EXPECT_TRUE(each->run.refusals.empty()) << each->run.refusals.front();
  EXPECT_EQ(names(each->run), expected);
  // A subfolder that cannot be read is left out with a warning; one the
  // system hides is not looked into.
  EXPECT_EQ(each->run.warnings,
            std::vector<std::string>{messages::fill(
                messages::kFolderLeftOut, {.file = "runs/sub/locked", .reason = std::strerror(EACCES)})});
  ASSERT_EQ(each->run.plan.tables.size(), expected.size());
  EXPECT_EQ(each->run.plan.tables[1].name, "runs/a-b/x.mgx");
  EXPECT_EQ(each->run.plan.inputs[2].size, 100u);
  // In the list too, and with -o.
  const auto listed = plan(commandLine({"first.aux"}, "all.mgx", "list.txt"), {"runs", "last.aux"}, system);
  EXPECT_TRUE(listed->run.refusals.empty());
  EXPECT_EQ(names(listed->run), expected);
  // A folder without aux files, and one that cannot be read.
  EXPECT_EQ(plan(commandLine({"empty", "first.aux"}), {}, system)->run.refusals,
            std::vector<std::string>{messages::fill(messages::kFolderHoldsNoAux, {.file = "empty"})});
  EXPECT_EQ(plan(commandLine({"locked"}), {}, system)->run.refusals,
            std::vector<std::string>{messages::fill(messages::kFolderCannotBeRead,
                                                    {.file = "locked", .reason = std::strerror(EACCES)})});
}

TEST(FolderInputs, TakeTheNamesOfAuxFilesInAnyLetterCase) {
  for (const char* name : {"a.aux", "A.AUX", "a.Aux.Gz", "a.aux.bz2", "a.aux.xz", "a.aux.zst", "r.tar",
                           "r.tar.gz", "r.TGZ", "r.tar.bz2", "r.tbz2", "r.tar.xz", "r.txz", "r.tar.zst",
                           "r.tzst", "r.zip"}) {
    EXPECT_TRUE(isAuxFileName(name)) << name;
  }
  for (const char* name : {"a.mgx", "a.aux~", "a.gz", "aux", ".aux", "a.auxx", "a.aux.bak", "notes.txt",
                           "a.zip.part"}) {
    EXPECT_FALSE(isAuxFileName(name)) << name;
  }
}

TEST(RunPlan, RefusesTheStandardStreamsThatWereClosed) {
  PlanningSystem system = systemWith({{"a.aux", file(1)}});
  system.standardInputClosed = true;
  const std::vector<std::string> closed = {std::string(messages::kStandardInputClosed)};
  EXPECT_EQ(plan(commandLine({"a.aux", "-"}, "all.mgx"), {}, system)->run.refusals, closed);
  EXPECT_EQ(plan(commandLine({}, "all.mgx", "-"), {"a.aux"}, system)->run.refusals, closed);
  EXPECT_TRUE(plan(commandLine({"a.aux"}, "all.mgx"), {}, system)->run.refusals.empty());
  system.standardOutputClosed = true;
  const std::vector<std::string> noOutput = {std::string(messages::kStandardOutputClosed)};
  EXPECT_EQ(plan(commandLine({"a.aux"}, "-"), {}, system)->run.refusals, noOutput);
  EXPECT_TRUE(plan(commandLine({"a.aux"}), {}, system)->run.refusals.empty());
}

// The form --format names, or else the one the table's name ends in; a
// table of each input's own ends in the form's extension.
TEST(RunPlan, TakesTheFormOfTheTable) {
  const PlanningSystem system = systemWith({{"a.aux", file(1)}, {"runs/b.aux.gz", file(2)}});
  struct Case {
    const char* name;
    std::optional<std::string> output;
    std::optional<TableFormat> format;
    TableFormat planned;
    std::vector<std::string> tables;
  };
  const Case cases[] = {
      {"the default", {}, {}, TableFormat::Mgx, {"a.mgx", "runs/b.mgx"}},
      {"csv, a table each", {}, TableFormat::Csv, TableFormat::Csv, {"a.csv", "runs/b.csv"}},
      {"tsv, a table each", {}, TableFormat::Tsv, TableFormat::Tsv, {"a.tsv", "runs/b.tsv"}},
      {"named csv", "all.csv", {}, TableFormat::Csv, {"all.csv"}},
      {"named tsv in capitals", "ALL.TSV", {}, TableFormat::Tsv, {"ALL.TSV"}},
      {"named mgx", "all.mgx", {}, TableFormat::Mgx, {"all.mgx"}},
      {"another name", "all.txt", {}, TableFormat::Mgx, {"all.txt"}},
      {"the option over the name", "all.csv", TableFormat::Tsv, TableFormat::Tsv, {"all.csv"}},
      {"standard output", "-", TableFormat::Csv, TableFormat::Csv, {"-"}},
  };
  for (const Case& c : cases) {
    CommandLine line = commandLine({"a.aux", "runs/b.aux.gz"}, c.output);
    line.format = c.format;
    const std::unique_ptr<KeptPlan> kept = plan(line, {}, system);
    EXPECT_TRUE(kept->run.refusals.empty()) << c.name;
    EXPECT_EQ(kept->run.plan.format, c.planned) << c.name;
    std::vector<std::string> tables;
    for (const PlannedTable& table : kept->run.plan.tables) tables.push_back(table.name);
    EXPECT_EQ(tables, c.tables) << c.name;
  }
}

TEST(RunPlan, ThreadsAreTheCoresCappedByJobs) {
  const PlanningSystem system = systemWith({}, 6);
  EXPECT_EQ(plan(commandLine({"a.aux"}), {}, system)->run.plan.threads, 6u);
  EXPECT_EQ(plan(commandLine({"a.aux"}, {}, {}, 2), {}, system)->run.plan.threads, 2u);
  EXPECT_EQ(plan(commandLine({"a.aux"}, {}, {}, 100000), {}, system)->run.plan.threads, 6u);
  EXPECT_EQ(plan(commandLine({"a.aux"}), {}, systemWith({}, 0))->run.plan.threads, 1u);
}

}  // namespace
}  // namespace tabrix
