// One step of an input's ordered output to the sink: rows converted from a
// part of it, or the end of an aux file (an input, or a member of an
// archive), or the end of the input. Steps are numbered within their
// input, so that they are written in the input's own order whatever thread
// made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/job_status.h"

namespace tabrix {

// A row whose job has something to tell: it was cut off, or its status
// depends on the blocks before it, or KYRAL ended it with an error, or its
// block holds more than one job, or its run lines open or close the run of
// the blocks after it.
struct JobNote {
  std::int64_t row = 0;  // within its step, from 1
  JobEnding ending;
  std::string errorMessage;
};

struct OutputStep {
  enum class Kind {
    Rows,     // rows of the aux file being read
    UnitEnd,  // an aux file of the input ended: a member of an archive
    InputEnd, // the input ended; an input that is one aux file ends it too
  };
  std::size_t input = 0;
  std::uint64_t number = 0;
  Kind kind = Kind::Rows;
  // Data lines, each with its line end. The cells that the sink completes
  // stand as marks until it knows how many rows and which runs came before:
  // a NUM cell as a NUL byte, the row's number within the step from 1 and
  // a NUL byte; a STATUS cell that the blocks before decide as a NUL byte,
  // "S", the row's number and a NUL byte.
  std::string rows;
  std::int64_t rowCount = 0;
  bool marked = false;
  // The rows are those of an archive's member.
  bool member = false;
  // The aux file the rows come from, and its rows whose jobs have something
  // to tell, in order.
  std::string label;
  std::vector<JobNote> jobs;
  // The last run line before the step's first block (or among its lines,
  // when none begins in it): while no block of the aux file came before, it
  // tells the run that the aux file's first block belongs to.
  RunLine runLineBefore = RunLine::None;
  // An input end that ends the input's one aux file too (not an archive's).
  bool endsUnit = false;
  // The aux file failed: the message, once; its rows are taken back.
  std::string failure;
  // Told when the step's turn comes.
  std::vector<std::string> notes;
  // For an end: what to tell when the unit gave no row at all.
  std::string whenNoRow;
};

}  // namespace tabrix
