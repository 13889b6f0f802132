// Converting one input of a run: an aux file, plain or compressed, or an
// archive whose aux files are converted one after the other. Many inputs
// may be converted at once, each on a thread of its own; what each tells
// the user is kept, to be shown in the order the inputs were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/row_buffer.h"
#include "input/aux_input.h"
#include "system/replacement_file.h"
#include "table/column_table.h"

namespace tabrix {

struct InputJob {
  std::string name;  // as the user named it; "-" for standard input
  bool standardInput = false;
};

// How every input of the run is converted.
struct JobPlan {
  const PropertySelection& selection;
  // One table of all inputs: each input's rows wait in a RowBuffer, which
  // holds up to rowMemory bytes in memory. Otherwise each input writes a
  // table of its own.
  bool combined = false;
  std::string combinedTable = {};  // its name, "-" for standard output
  std::size_t rowMemory = 0;
  // The name of the table of the run's one input, when the user gave it
  // (-o); empty to name each input's table after it.
  std::string ownTableName = {};
  // The run's one input: read alone, with progress shown, its blocks
  // converted on blockConverters threads besides the reading one when it
  // writes its own table.
  bool alone = false;
  unsigned blockConverters = 0;
};

struct JobOutcome {
  struct Line {
    bool note = false;  // a note or warning for standard error, else a console message
    std::string text;
  };
  std::vector<Line> lines;
  bool failed = false;
  // Some aux file of the input was converted whole.
  bool converted = false;
  // The input is the table of all inputs: the run is refused.
  bool inputIsTable = false;
  // The input's own table, written and waiting to take its name; closed
  // when there is none to commit.
  ReplacementFile table;
  std::string tableName;
  // The rows for the table of all inputs, numbered from 1.
  std::unique_ptr<RowBuffer> rows;
  std::int64_t rowCount = 0;
};

JobOutcome runInputJob(const InputJob& job, const JobPlan& plan);

}  // namespace tabrix
