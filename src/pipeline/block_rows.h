// Turning molecule blocks into the rows of a step: each block is indexed,
// analysed and composed into a data line, its NUM cell (and a STATUS cell
// that the blocks before decide) left as a mark for the sink, which alone
// knows how many rows and which runs of KYRAL come before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/molecule_analysis.h"
#include "auxfile/aux_line_store.h"
#include "table/column_table.h"
#include "table/table_format.h"
#include "output_step.h"
#include "table/table_writer.h"

namespace tabrix {

// The properties a run's rows are made of, with the analysis that reads
// what they need of each block; made once a run.
struct RowSelection {
  explicit RowSelection(const PropertySelection& selection)
      : properties(selection), analysis(analysisNeeds(selection)) {}
  const PropertySelection& properties;
  MoleculeAnalysis analysis;
};

class BlockRows {
 public:
  // file: the FILE cell of every row; format: the table's.
  BlockRows(const RowSelection& selection, std::string_view file, TableFormat format);
  BlockRows(const BlockRows&) = delete;
  BlockRows& operator=(const BlockRows&) = delete;

  // Adds the rows of the blocks of text, which runs from a marker line on.
  // Closed, it ends with the marker line of the next block, which the last
  // block's lookups see as their last line and which is no block of its
  // own; else it reaches the input's end.
  void addBlocks(std::string_view text, bool closed);
  // Adds the row of the one molecule of a store.
  void addMolecule(const AuxLineStore& store);

  // The last run line before the first block of the rows (see
  // OutputStep::runLineBefore).
  void setRunLineBefore(RunLine line) { runLineBefore_ = line; }
  // Moves the rows into a step of the output, with their count, their jobs
  // that have something to tell, and the file they come from; the rows'
  // last use.
  void moveTo(OutputStep& step);
  // The memory of the rows made so far.
  std::size_t bytesHeld() const { return sink_.text.capacity(); }

 private:
  // The data lines, with a mark for each NUM cell: a table cell holds no
  // NUL byte, so a number between two of them stands out.
  class MarkedRows : public TableSink {
   public:
    bool write(std::string_view bytes) override {
      text += bytes;
      return true;
    }
    bool writeMoleculeNumber(std::int64_t number) override;
    bool writeJobStatus(std::string_view text, std::int64_t row) override;
    std::string text;
    bool marked = false;
  };

  void addRow(const AuxLineStore& store, std::uint64_t molecule);

  const RowSelection& selection_;
  std::string_view file_;
  MarkedRows sink_;
  TableWriter writer_;
  std::int64_t rows_ = 0;
  std::vector<JobNote> jobs_;
  RunLine runLineBefore_ = RunLine::None;
};

}  // namespace tabrix
