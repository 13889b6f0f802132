// What a run tells the user as it goes, in the order of its inputs, and
// how it ended.
#pragma once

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

// How the run ended: whether every input converted and every table was
// written.
struct RunOutcome {
  bool anyFailed = false;
};

}  // namespace tabrix
