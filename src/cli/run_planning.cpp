#include "cli/run_planning.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "cli/initialization_file.h"
#include "cli/messages.h"
#include "input/archive_members.h"

namespace tabrix {
namespace {

// Where a name's file name begins: after its last folder separator.
std::size_t fileNameStart(std::string_view name) {
#ifdef _WIN32
  const std::size_t slash = name.find_last_of("/\\:");
#else
  const std::size_t slash = name.rfind('/');
#endif
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The same name, written the same way: "./x.mgx" and "x.mgx" are one file,
// and so are "X.MGX" and "x.mgx" where names ignore letter case.
std::string sameWay(std::string_view name, bool ignoreCase) {
  std::string written = std::filesystem::path(name).lexically_normal().generic_string();
  if (ignoreCase) {
    for (char& c : written) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return written;
}

std::string_view extensionOf(TableFormat format) {
  switch (format) {
    case TableFormat::Csv:
      return ".csv";
    case TableFormat::Tsv:
      return ".tsv";
    case TableFormat::Mgx:
      break;
  }
  return ".mgx";
}

// The form --format names, or else the one the name of -o ends in.
TableFormat formatOf(const CommandLine& line) {
  if (line.format) return *line.format;
  if (line.output && endsWithIgnoringCase(*line.output, ".csv")) return TableFormat::Csv;
  if (line.output && endsWithIgnoringCase(*line.output, ".tsv")) return TableFormat::Tsv;
  return TableFormat::Mgx;
}

bool isStandardOutputName(std::string_view name) {
  return name == kStandardStream || name == "/dev/stdout";
}

// Standard error carries the messages: a table there would be mixed with
// them.
bool isStandardErrorName(std::string_view name) { return name == "/dev/stderr"; }

}  // namespace

std::string tableNameFor(std::string_view auxName, TableFormat format) {
  const std::size_t start = fileNameStart(auxName);
  std::string_view fileName = auxName.substr(start);
  static constexpr std::string_view kPackingSuffixes[] = {".gz",  ".bz2",  ".xz",  ".zst",  ".tar",
                                                          ".tgz", ".tbz2", ".txz", ".tzst", ".zip"};
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const std::string_view suffix : kPackingSuffixes) {
      if (fileName.size() > suffix.size() && endsWithIgnoringCase(fileName, suffix)) {
        fileName.remove_suffix(suffix.size());
        stripped = true;
      }
    }
  }
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos) fileName = fileName.substr(0, dot);
  return std::string(auxName.substr(0, start)).append(fileName).append(extensionOf(format));
}

bool isHiddenName(std::string_view name) {
  const std::string_view fileName = name.substr(fileNameStart(name));
  return fileName.empty() || fileName.front() == '.';
}

namespace {

// The plan's tables checked against the files of the run: none is written
// over an input, over the list of files or into a folder, and no two
// inputs share one.
class TablePlanner {
 public:
  // identities: what the system tells of each input (nothing for standard
  // input).
  TablePlanner(const CommandLine& line, PlannedRun& run, const PlanningSystem& system,
               const std::vector<FileIdentity>& identities)
      : line_(line), run_(run), plan_(run.plan), system_(system), ignoreCase_(system.namesIgnoreCase) {
    // The inputs' names and files, sorted, so that each table is looked up
    // among them in the time of a search, however many inputs there are.
    directories_.reserve(plan_.inputs.size());
    for (std::size_t i = 0; i < plan_.inputs.size(); ++i) {
      PlannedInput& input = plan_.inputs[i];
      const FileIdentity& identity = identities[i];
      input.size = identity.size;
      directories_.push_back(identity.directory);
      if (input.standardInput) continue;
      inputNames_.push_back(nameHash(input.name));
      if (identity.known) inputFiles_.emplace_back(identity.device, identity.file);
    }
    std::sort(inputNames_.begin(), inputNames_.end());
    std::sort(inputFiles_.begin(), inputFiles_.end());
    if (line.filesFrom && *line.filesFrom != kStandardStream) list_ = system.identify(*line.filesFrom);
    iniName_ = line.ini ? *line.ini : std::string(kInitializationFileName);
    ini_ = system.identify(iniName_);
    readsStandardInput_ = line.filesFrom == kStandardStream;
    for (const PlannedInput& input : plan_.inputs) readsStandardInput_ |= input.standardInput;
  }

  bool readsStandardInput() const { return readsStandardInput_; }

  void refuse(std::string_view message, messages::Fill with) {
    run_.refusals.push_back(messages::fill(message, with));
  }

  // The one table of -o: standard output, or a file.
  void planOneOfAll(const std::string& name) {
    const bool standardOutput = isStandardOutputName(name);
    plan_.mode = standardOutput ? TableMode::StandardOutput : TableMode::OneOfAll;
    plan_.tables.push_back({name, standardOutput});
    if (isStandardErrorName(name)) {
      refuse(messages::kTableIsStandardError, {.table = name});
    } else if (!standardOutput) {
      refuseUnwritable(name, system_.identify(name));
    }
  }

  // A table of each input's own, named after it.
  void planOnePerInput() {
    plan_.mode = TableMode::OnePerInput;
    for (std::size_t i = 0; i < plan_.inputs.size(); ++i) {
      PlannedInput& input = plan_.inputs[i];
      input.table = i;
      if (input.standardInput) {
        plan_.tables.push_back({std::string(kStandardStream), true});
        continue;
      }
      const std::string table = tableNameFor(input.name, plan_.format);
      plan_.tables.push_back({table, false});
      // A directory fails as an input, with its own message, and its table
      // is never opened: its name ("runs/" gives "runs/.mgx") is no reason
      // to refuse the others.
      if (directories_[i]) continue;
      if (isHiddenName(table)) {
        refuse(messages::kNoTableName, {.file = input.name, .table = table});
        continue;
      }
      const FileIdentity identity = system_.identify(table);
      refuseUnwritable(table, identity);
      refuseShared(i, table, identity);
    }
  }

 private:
  void refuseUnwritable(const std::string& table, const FileIdentity& identity) {
    if (identity.directory) refuse(messages::kTableIsDirectory, {.table = table});
    // Standard input is read as an input or as the list, as is the file
    // it stands for (redirected from the table, or the table named
    // /dev/stdin).
    const bool standardInput = readsStandardInput_ && identity == system_.standardInput;
    const bool standardList = line_.filesFrom == kStandardStream;
    if (isInput(table, identity) || (standardInput && !standardList)) {
      refuse(messages::kTableIsAux, {.table = table});
    }
    if (isList(table, identity) || (standardInput && standardList)) {
      refuse(messages::kTableIsList, {.table = table});
    }
    // The column choice of this run and of those to come.
    if (sameWay(iniName_, ignoreCase_) == sameWay(table, ignoreCase_) || identity == ini_) {
      refuse(messages::kTableIsInitializationFile, {.table = table});
    }
  }

  // The names compared as written, and the files they stand for. Names of
  // one hash are compared whole.
  std::size_t nameHash(std::string_view name) const {
    return std::hash<std::string>{}(sameWay(name, ignoreCase_));
  }
  bool isInput(const std::string& table, const FileIdentity& identity) const {
    if (identity.known &&
        std::binary_search(inputFiles_.begin(), inputFiles_.end(),
                           std::pair{identity.device, identity.file})) {
      return true;
    }
    if (!std::binary_search(inputNames_.begin(), inputNames_.end(), nameHash(table))) return false;
    const std::string written = sameWay(table, ignoreCase_);
    return std::any_of(plan_.inputs.begin(), plan_.inputs.end(), [&](const PlannedInput& input) {
      return !input.standardInput && sameWay(input.name, ignoreCase_) == written;
    });
  }
  bool isList(const std::string& table, const FileIdentity& identity) const {
    return line_.filesFrom && *line_.filesFrom != kStandardStream &&
           (sameWay(*line_.filesFrom, ignoreCase_) == sameWay(table, ignoreCase_) || identity == list_);
  }

  // The table of input i is another input's too, by name or by file.
  void refuseShared(std::size_t i, const std::string& table, const FileIdentity& identity) {
    const auto [named, newName] = byName_.emplace(sameWay(table, ignoreCase_), i);
    std::size_t other = named->second;
    bool collides = !newName;
    if (identity.known) {
      const auto [file, newFile] = byFile_.emplace(std::pair{identity.device, identity.file}, i);
      if (!newFile && !collides) {
        other = file->second;
        collides = true;
      }
    }
    if (collides) {
      refuse(messages::kTwoInputsOneTable,
             {.file = plan_.inputs[other].name, .table = table, .text = plan_.inputs[i].name});
    }
  }

  const CommandLine& line_;
  PlannedRun& run_;
  RunPlan& plan_;
  const PlanningSystem& system_;
  bool ignoreCase_;
  std::vector<bool> directories_;  // which inputs are directories
  std::vector<std::size_t> inputNames_;  // hashes of the inputs' names written the same way, sorted
  std::vector<std::pair<std::uint64_t, std::uint64_t>> inputFiles_;  // device, file; sorted
  FileIdentity list_;
  std::string iniName_;
  FileIdentity ini_;
  bool readsStandardInput_ = false;
  std::map<std::string, std::size_t> byName_;  // table, as written the same way: its input
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> byFile_;
};

}  // namespace

namespace {

// The inputs of the command line and the list, in their order, a folder
// among them replaced by the aux files under it, with what the system
// tells of each.
void planInputs(const CommandLine& line, const NameList& listed, const PlanningSystem& system,
                PlannedRun& run, std::vector<FileIdentity>& identities) {
  std::vector<PlannedInput>& inputs = run.plan.inputs;
  NameList& found = *run.found;
  // A folder's place: the input it takes, and its files' range in found.
  struct FolderPlace {
    std::size_t input = 0;
    std::size_t first = 0;
    std::size_t end = 0;
  };
  std::vector<FolderPlace> folders;
  const auto take = [&](std::string_view name, bool standardInput) {
    if (standardInput) {
      inputs.push_back({name, true, 0, 0});
      identities.emplace_back();
      return;
    }
    const std::string named(name);
    FileIdentity identity = system.identify(named);
    if (identity.directory && system.listFolder) {
      std::string problem;
      const std::size_t first = found.size();
      if (findAuxFiles(named, system.listFolder, found, problem, run.warnings) == 0) {
        run.refusals.push_back(problem.empty()
                                   ? messages::fill(messages::kFolderHoldsNoAux, {.file = name})
                                   : problem);
      }
      folders.push_back({inputs.size(), first, found.size()});
      return;
    }
    inputs.push_back({name, false, 0, 0});
    identities.push_back(identity);
  };
  inputs.reserve(line.auxFiles.size() + listed.size());
  for (const std::string& name : line.auxFiles) take(name, name == kStandardStream);
  // A name in a list is a file's name, also when it is "-".
  for (std::size_t i = 0; i < listed.size(); ++i) take(listed[i], false);
  if (folders.empty()) return;
  // The names found are viewed once found holds them all, each folder's
  // files in the folder's place.
  std::vector<PlannedInput> named = std::move(inputs);
  std::vector<FileIdentity> namedIdentities = std::move(identities);
  inputs.clear();
  identities.clear();
  inputs.reserve(named.size() + found.size());
  identities.reserve(named.size() + found.size());
  std::size_t next = 0;
  for (const FolderPlace& folder : folders) {
    for (; next < folder.input; ++next) {
      inputs.push_back(named[next]);
      identities.push_back(namedIdentities[next]);
    }
    for (std::size_t i = folder.first; i < folder.end; ++i) {
      inputs.push_back({found[i], false, 0, 0});
      identities.push_back(system.identify(std::string(found[i])));
    }
  }
  for (; next < named.size(); ++next) {
    inputs.push_back(named[next]);
    identities.push_back(namedIdentities[next]);
  }
}

}  // namespace

PlannedRun planRun(const CommandLine& line, const NameList& listed, const PlanningSystem& system) {
  PlannedRun run;
  RunPlan& plan = run.plan;
  std::vector<FileIdentity> identities;
  planInputs(line, listed, system, run, identities);
  plan.format = formatOf(line);
  TablePlanner tables(line, run, system, identities);
  const auto standardInputs =
      std::count_if(plan.inputs.begin(), plan.inputs.end(),
                    [](const PlannedInput& input) { return input.standardInput; }) +
      (line.filesFrom == kStandardStream ? 1 : 0);
  if (standardInputs > 1) tables.refuse(messages::kStandardInputTwice, {});
  if (tables.readsStandardInput() && system.standardInputClosed) {
    tables.refuse(messages::kStandardInputClosed, {});
  }
  if (line.output) {
    tables.planOneOfAll(*line.output);
  } else if (plan.inputs.size() == 1 && plan.inputs.front().standardInput) {
    plan.mode = TableMode::StandardOutput;
    plan.tables.push_back({std::string(kStandardStream), true});
  } else {
    tables.planOnePerInput();
  }
  const bool toStandardOutput =
      std::any_of(plan.tables.begin(), plan.tables.end(),
                  [](const PlannedTable& table) { return table.standardOutput; });
  if (toStandardOutput && system.standardOutputClosed) {
    tables.refuse(messages::kStandardOutputClosed, {});
  }
  const unsigned cores = std::max(1u, system.cores);
  plan.threads = line.jobs != 0 ? std::min(line.jobs, cores) : cores;
  return run;
}

}  // namespace tabrix
