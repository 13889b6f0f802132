#include "unit_jobs.h"

#include "pipeline/messages.h"

namespace tabrix {
namespace {

// Of the jobs of one aux file that have a warning of a kind, the first few
// are told one by one, the rest in a count.
constexpr std::int64_t kToldOneByOne = 5;

}  // namespace

UnitJobs::Statuses UnitJobs::take(const OutputStep& step, std::int64_t rowsBefore) {
  // The lines before the aux file's first block tell the run it belongs
  // to. A row without a note is a complete job that leaves the run as it
  // was.
  if (!sawBlock_) run_.before(step.runLineBefore);
  if (step.rowCount > 0) sawBlock_ = true;
  if (!step.jobs.empty()) label_ = step.label;
  Statuses statuses;
  for (const JobNote& note : step.jobs) {
    const JobStatus status = run_.next(note.ending);
    if (note.ending.end == BlockEnd::NextBlock) statuses.emplace_back(note.row, status);
    const std::string molecule = std::to_string(rowsBefore + note.row);
    if (status == JobStatus::CutOff) {
      ++counts_.cutOff;
      warn(CutOff, messages::kCutOffJob, molecule, {});
    } else if (status == JobStatus::Error) {
      ++counts_.errors;
      warn(Error, messages::kErrorJob, molecule, note.errorMessage);
    }
    if (note.ending.jobs > 1) {
      counts_.withoutRow += static_cast<std::int64_t>(note.ending.jobs - 1);
      warn(JobsInOneBlock, messages::kJobsInOneBlock, molecule, std::to_string(note.ending.jobs));
    }
  }
  return statuses;
}

void UnitJobs::warn(Kind kind, std::string_view message, std::string_view molecule,
                    std::string_view text) {
  if (warned_[kind]++ < kToldOneByOne) {
    told_.push_back(messages::fill(message, {.file = label_, .line = molecule, .text = text}));
  }
}

std::vector<std::string> UnitJobs::warnings() const {
  std::vector<std::string> warnings = told_;
  constexpr std::array<std::string_view, kKinds> kMore = {
      messages::kMoreCutOffJobs, messages::kMoreErrorJobs, messages::kMoreJobsInOneBlock};
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    if (warned_[kind] <= kToldOneByOne) continue;
    warnings.push_back(messages::fill(
        kMore[kind], {.file = label_, .line = std::to_string(warned_[kind] - kToldOneByOne)}));
  }
  return warnings;
}

JobCounts UnitJobs::counts(std::int64_t rows) const {
  JobCounts counts = counts_;
  counts.jobs = rows + counts_.withoutRow;
  return counts;
}

}  // namespace tabrix
