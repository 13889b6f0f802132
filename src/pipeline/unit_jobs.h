// What the jobs of one aux file have to tell, as its steps are written in
// order: the runs of KYRAL followed from block to block (they decide the
// status of a block that ends where the next begins), the first few
// warnings of each kind, and the counts of its jobs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/job_status.h"
#include "output_step.h"
#include "pipeline/run_report.h"

namespace tabrix {

class UnitJobs {
 public:
  // The statuses of the rows of a step that the blocks before decide: the
  // row's number within the step, and its status.
  using Statuses = std::vector<std::pair<std::int64_t, JobStatus>>;

  // A step of the aux file whose first row is its molecule rowsBefore + 1:
  // its jobs noted, the statuses of its rows that the blocks before decide.
  Statuses take(const OutputStep& step, std::int64_t rowsBefore);

  // The aux file converted with rows rows: the warnings of its jobs, the
  // first few of each kind one by one and a count of the rest, and the
  // counts of its jobs.
  std::vector<std::string> warnings() const;
  JobCounts counts(std::int64_t rows) const;

 private:
  enum Kind : std::size_t { CutOff, Error, JobsInOneBlock, kKinds };
  void warn(Kind kind, std::string_view message, std::string_view molecule, std::string_view text);

  RunFollower run_;
  bool sawBlock_ = false;
  std::string label_;  // the aux file's name, as its rows' FILE shows it
  std::vector<std::string> told_;
  std::array<std::int64_t, kKinds> warned_{};
  JobCounts counts_;
};

}  // namespace tabrix
