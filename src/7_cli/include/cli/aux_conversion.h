// Converting the molecules of one aux input into table rows, in file order,
// each block converted as soon as it has been read, so that memory stays at
// the size of one block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/progress_line.h"
#include "input/aux_input.h"
#include "table/column_table.h"
#include "table/table_writer.h"

namespace tabrix {

struct AuxConversion {
  enum class Outcome {
    Converted,    // every molecule became a row (there may be none)
    NoLines,      // the input holds no byte
    InputFailed,  // the input ended early: its failure() tells why
    WriteFailed,  // the writer's sink failed
  };
  Outcome outcome = Outcome::Converted;
  std::int64_t rows = 0;
  // Converted without a row: the input's first bytes, which may tell why.
  std::string firstBytes;
};

struct MoleculeRows {
  const PropertySelection& selection;
  std::string_view fileLabel;    // the FILE cell of every row
  std::int64_t firstNumber = 1;  // NUM of the first molecule
  TableWriter& writer;
  // Read and cut the blocks on a thread of its own, a batch ahead of the
  // conversion: for an input that has the machine to itself.
  bool readAhead = false;
  // Threads that convert the blocks read ahead beside this one, so that a
  // file of many small molecules is converted on several cores; 0 converts
  // them all here.
  unsigned converters = 0;
  ProgressLine* progress = nullptr;  // shown as blocks are done, if given
};

AuxConversion convertMolecules(AuxInput& input, const MoleculeRows& rows);

}  // namespace tabrix
