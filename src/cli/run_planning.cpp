#include "cli/run_planning.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/messages.h"

namespace tabrix {
namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                      return lower(a) == lower(b);
                    });
}

// Where a name's file name begins: after its last folder separator.
std::size_t fileNameStart(std::string_view name) {
#ifdef _WIN32
  const std::size_t slash = name.find_last_of("/\\:");
#else
  const std::size_t slash = name.rfind('/');
#endif
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The same name, written the same way: "./x.mgx" and "x.mgx" are one file.
std::string sameWay(const std::string& name) {
  return std::filesystem::path(name).lexically_normal().generic_string();
}

bool isStandardOutputName(std::string_view name) {
  return name == kStandardStream || name == "/dev/stdout";
}

// Standard error carries the messages: a table there would be mixed with
// them.
bool isStandardErrorName(std::string_view name) { return name == "/dev/stderr"; }

}  // namespace

std::string tableNameFor(std::string_view auxName) {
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
  return std::string(auxName.substr(0, start)) + std::string(fileName) + ".mgx";
}

bool isHiddenName(std::string_view name) {
  const std::string_view fileName = name.substr(fileNameStart(name));
  return fileName.empty() || fileName.front() == '.';
}

PlannedRun planRun(const CommandLine& line, const std::vector<std::string>& listed,
                   const PlanningSystem& system) {
  PlannedRun run;
  RunPlan& plan = run.plan;
  const auto refuse = [&](std::string_view message, messages::Fill with) {
    run.refusals.push_back(messages::fill(message, with));
  };

  for (const std::string& name : line.auxFiles) {
    plan.inputs.push_back({name, name == kStandardStream, 0, 0});
  }
  // A name in a list is a file's name, also when it is "-".
  for (const std::string& name : listed) plan.inputs.push_back({name, false, 0, 0});
  const auto standardInputs =
      std::count_if(plan.inputs.begin(), plan.inputs.end(),
                    [](const PlannedInput& input) { return input.standardInput; }) +
      (line.filesFrom == kStandardStream ? 1 : 0);
  if (standardInputs > 1) refuse(messages::kStandardInputTwice, {});

  std::vector<FileIdentity> identities;
  identities.reserve(plan.inputs.size());
  for (PlannedInput& input : plan.inputs) {
    identities.push_back(input.standardInput ? FileIdentity{} : system.identify(input.name));
    input.size = identities.back().size;
  }
  const FileIdentity list = line.filesFrom && *line.filesFrom != kStandardStream
                                ? system.identify(*line.filesFrom)
                                : FileIdentity{};
  // A table is never written over an input or over the list of files: the
  // names compared as written, and the files they stand for.
  const auto isInput = [&](const std::string& table, const FileIdentity& identity) {
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
      if (plan.inputs[i].standardInput) continue;
      if (sameWay(plan.inputs[i].name) == sameWay(table) || identity == identities[i]) return true;
    }
    return false;
  };
  const auto isList = [&](const std::string& table, const FileIdentity& identity) {
    return line.filesFrom && *line.filesFrom != kStandardStream &&
           (sameWay(*line.filesFrom) == sameWay(table) || identity == list);
  };

  if (line.output) {
    const std::string& name = *line.output;
    const bool standardOutput = isStandardOutputName(name);
    plan.mode = standardOutput ? TableMode::StandardOutput : TableMode::OneOfAll;
    plan.tables.push_back({name, standardOutput});
    if (isStandardErrorName(name)) {
      refuse(messages::kTableIsStandardError, {.table = name});
    } else if (!standardOutput) {
      const FileIdentity identity = system.identify(name);
      if (identity.directory) refuse(messages::kTableIsDirectory, {.table = name});
      if (isInput(name, identity)) refuse(messages::kTableIsAux, {.table = name});
      if (isList(name, identity)) refuse(messages::kTableIsList, {.table = name});
    }
  } else if (plan.inputs.size() == 1 && plan.inputs.front().standardInput) {
    plan.mode = TableMode::StandardOutput;
    plan.tables.push_back({std::string(kStandardStream), true});
  } else {
    plan.mode = TableMode::OnePerInput;
    std::map<std::string, std::size_t> byName;     // table, as written the same way: its input
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> byFile;
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
      PlannedInput& input = plan.inputs[i];
      input.table = i;
      if (input.standardInput) {
        plan.tables.push_back({std::string(kStandardStream), true});
        continue;
      }
      const std::string table = tableNameFor(input.name);
      plan.tables.push_back({table, false});
      // A directory fails as an input, with its own message, and its table
      // is never opened: its name ("runs/" gives "runs/.mgx") is no reason
      // to refuse the others.
      if (identities[i].directory) continue;
      if (isHiddenName(table)) {
        refuse(messages::kNoTableName, {.file = input.name, .table = table});
        continue;
      }
      const FileIdentity identity = system.identify(table);
      if (identity.directory) refuse(messages::kTableIsDirectory, {.table = table});
      if (isInput(table, identity)) refuse(messages::kTableIsAux, {.table = table});
      if (isList(table, identity)) refuse(messages::kTableIsList, {.table = table});
      const auto [named, newName] = byName.emplace(sameWay(table), i);
      std::size_t other = named->second;
      bool collides = !newName;
      if (identity.known) {
        const auto [file, newFile] = byFile.emplace(std::pair{identity.device, identity.file}, i);
        if (!newFile && !collides) {
          other = file->second;
          collides = true;
        }
      }
      if (collides) {
        refuse(messages::kTwoInputsOneTable,
               {.file = plan.inputs[other].name, .table = table, .text = input.name});
      }
    }
  }
  plan.format = line.format;
  const unsigned cores = std::max(1u, system.cores);
  plan.threads = line.jobs != 0 ? std::min(line.jobs, cores) : cores;
  return run;
}

}  // namespace tabrix
