#include "analysis/job_status.h"

#include <algorithm>

namespace tabrix {
namespace {

// Whether match a comes before match b in the block (b missing counts as
// after everything): by line, then by place in the line.
bool comesBefore(const KeyMatch& a, const KeyMatch& b) {
  if (!a) return false;
  if (!b) return true;
  return a.indexPosition != b.indexPosition ? a.indexPosition < b.indexPosition
                                            : a.position < b.position;
}

// Of a start and an end line, the one that comes first.
RunLine firstOf(const KeyMatch& start, const KeyMatch& end) {
  if (comesBefore(start, end)) return RunLine::Start;
  return end ? RunLine::End : RunLine::None;
}

}  // namespace

std::string_view jobStatusText(JobStatus status) {
  switch (status) {
    case JobStatus::Complete:
      return "complete";
    case JobStatus::CutOff:
      return "cut off";
    case JobStatus::Error:
      return "error";
  }
  return "complete";
}

JobStatus jobStatus(const JobEnding& ending, bool inRun) {
  const bool cutOff =
      ending.end == BlockEnd::CutOff || (ending.end == BlockEnd::NextBlock && !inRun);
  if (cutOff) return JobStatus::CutOff;
  return ending.error ? JobStatus::Error : JobStatus::Complete;
}

JobEnding jobEnding(const AuxLineStore& store, std::uint64_t molecule,
                    const MoleculeKeyLines& lines) {
  JobEnding ending;
  ending.jobs = std::max<std::uint64_t>(1, resultsBanners(store, molecule));
  ending.error = lines[MoleculeKey::ErrorMessage] || lines[MoleculeKey::Error];
  // The last of the run lines: a line that holds both texts ends with the
  // later one.
  const KeyMatch& lastStart = lines[MoleculeKey::LastRunStart];
  const KeyMatch& lastEnd = lines[MoleculeKey::LastRunEnd];
  if (lastStart && lastEnd) {
    ending.lastRunLine = comesBefore(lastStart, lastEnd) ? RunLine::End : RunLine::Start;
  } else if (lastStart || lastEnd) {
    ending.lastRunLine = lastStart ? RunLine::Start : RunLine::End;
  }
  const RunLine first = firstOf(lines[MoleculeKey::RunStart], lines[MoleculeKey::RunEnd]);
  if (lines[MoleculeKey::FileEnd] || first == RunLine::End) {
    ending.end = BlockEnd::Closed;
  } else if (first == RunLine::Start || !followedByMolecule(store, molecule)) {
    ending.end = BlockEnd::CutOff;
  } else {
    ending.end = BlockEnd::NextBlock;
  }
  return ending;
}

}  // namespace tabrix
