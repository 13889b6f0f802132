// Whether a job ran to its end: what a block's own lines tell of how it
// ended, and what the blocks before it tell of the run of KYRAL it belongs
// to. A run (one input file) opens with START OF KYRAL PROGRAM, holds one
// block per job and closes with END OF KYRAL PROGRAM; older versions write
// no such lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/molecule_keys.h"
#include "auxfile/aux_line_store.h"

namespace tabrix {

// How a block ends, as its own lines tell.
enum class BlockEnd : std::uint8_t {
  // It holds its END OF KYRAL FILE line, or the END OF KYRAL PROGRAM line
  // of its run comes before another run begins.
  Closed,
  // Neither, and the input ends, or a new run begins, inside it.
  CutOff,
  // Neither, and the next block begins with no run line between: KYRAL went
  // on to the next job of the run, after a job that writes no END OF KYRAL
  // FILE line (FORCE, THERMO, IRC). Outside a run (a file of an older
  // version), END OF KYRAL FILE alone tells, and the job was cut off.
  NextBlock,
};

// The keys whose lines tell how a block ends.
inline constexpr std::uint64_t kJobEndingKeys =
    keyBits({MoleculeKey::FileEnd, MoleculeKey::RunStart, MoleculeKey::RunEnd,
             MoleculeKey::LastRunStart, MoleculeKey::LastRunEnd, MoleculeKey::ErrorMessage,
             MoleculeKey::Error});

struct JobEnding {
  BlockEnd end = BlockEnd::Closed;
  // An ERROR_MESSAGE= or ERROR= line: KYRAL ended the job with an error.
  bool error = false;
  // The block's last run line, which opens or closes the run that the next
  // block belongs to; None leaves it as it was.
  RunLine lastRunLine = RunLine::None;
  // The jobs whose results the block holds (its results banners, one at
  // least): after a FORCE job KYRAL writes the next job of the same input
  // file into the same block, with no marker line, title or keywords.
  std::uint64_t jobs = 1;
  bool operator==(const JobEnding&) const = default;
};

enum class JobStatus : std::uint8_t { Complete, CutOff, Error };

// "complete", "cut off" or "error".
std::string_view jobStatusText(JobStatus status);

// The status of a block's job, inRun telling whether a run of KYRAL is open
// where the block begins. A job cut off is cut off, whatever error it wrote
// before.
JobStatus jobStatus(const JobEnding& ending, bool inRun);

// How molecule k of store ends, from its deciding key lines.
JobEnding jobEnding(const AuxLineStore& store, std::uint64_t molecule,
                    const MoleculeKeyLines& lines);

// Follows the run lines of one aux file from block to block, in file order.
class RunFollower {
 public:
  // The last run line before the first block (the file's own START OF KYRAL
  // PROGRAM line); None for a file without one.
  void before(RunLine line) {
    if (line != RunLine::None) inRun_ = line == RunLine::Start;
  }
  // The status of the next block's job; the run after it follows from the
  // block's own run lines.
  JobStatus next(const JobEnding& ending) {
    const JobStatus status = jobStatus(ending, inRun_);
    before(ending.lastRunLine);
    return status;
  }

 private:
  bool inRun_ = false;
};

}  // namespace tabrix
