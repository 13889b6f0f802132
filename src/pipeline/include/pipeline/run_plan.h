// What a run does, settled before any file is read or written: the mode,
// every input with the table it goes to, the tables and the threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_format.h"

namespace tabrix {

enum class TableMode {
  OnePerInput,     // each input its own table, named after it
  OneOfAll,        // one table of every input, in the order given (-o FILE)
  StandardOutput,  // one table of every input, on standard output
};

struct PlannedTable {
  std::string name;  // as it is shown in messages; "-" for standard output
  bool standardOutput = false;
};

struct PlannedInput {
  // As the user gave it ("-" for standard input): a view of the command
  // line's or the list of files' own storage, which outlives the run, so
  // that a list of millions of names is held once.
  std::string_view name;
  bool standardInput = false;
  std::size_t table = 0;   // its table, in RunPlan::tables
  std::uint64_t size = 0;  // of a regular file, for showing progress
};

struct RunPlan {
  TableMode mode = TableMode::OnePerInput;
  std::vector<PlannedInput> inputs;
  std::vector<PlannedTable> tables;
  // Threads that convert, the calling one included: the cores the process
  // may use, or fewer when the user said so. No more start than there is
  // work for.
  unsigned threads = 1;
  TableFormat format = TableFormat::Mgx;
};

}  // namespace tabrix
