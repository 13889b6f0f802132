// What a run tells the user as it goes, in the order of its inputs, and
// how it ended.
#pragma once

#include <cstdint>
#include <string_view>

namespace tabrix {

class RunReport {
 public:
  virtual ~RunReport() = default;
  // A message of an input or table that failed: the run's exit status is 1.
  virtual void failure(std::string_view text) = 0;
  // A note or a warning that changes nothing in the run.
  virtual void note(std::string_view text) = 0;
};

// The jobs of the aux files that converted: how many there were, and how
// many of them KYRAL did not end (cut off), ended with an error, or wrote
// into the block of the job before them, which gives them no row.
struct JobCounts {
  std::int64_t jobs = 0;
  std::int64_t cutOff = 0;
  std::int64_t errors = 0;
  std::int64_t withoutRow = 0;
  JobCounts& operator+=(const JobCounts& other) {
    jobs += other.jobs;
    cutOff += other.cutOff;
    errors += other.errors;
    withoutRow += other.withoutRow;
    return *this;
  }
};

// How the run ended: whether every input converted and every table was
// written, and what became of the jobs.
struct RunOutcome {
  bool anyFailed = false;
  JobCounts jobs;
  // A failure's message could not be made or told for want of memory: the
  // run ends with one that needs none.
  bool messageLost = false;
};

}  // namespace tabrix
