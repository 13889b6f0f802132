/*
 * Blocks are indexed, analysed and composed one by one through the writer into the sink's text,
 * their rows numbered from one within this object, until moveTo hands everything over.
 */
#include "block_rows.h"

#include "analysis/molecule_analysis.h"
#include "table/cell_format.h"
#include "table/row_composition.h"

namespace tabrix {

BlockRows::BlockRows(const RowSelection& selection, std::string_view file, TableFormat format)
    : selection_(selection), file_(file),
      writer_(sink_, {.format = format, .cellsToSink = true}) {}

bool BlockRows::MarkedRows::writeMoleculeNumber(std::int64_t number) {
  text += '\0';
  appendIntCell(text, number);
  text += '\0';
  marked = true;
  return true;
}

// The S tells this mark from a NUM mark: row 12 gives NUL, S12, NUL. The text passed in is
// dropped.
bool BlockRows::MarkedRows::writeJobStatus(std::string_view, std::int64_t row) {
  text += '\0';
  text += 'S';
  appendIntCell(text, row);
  text += '\0';
  marked = true;
  return true;
}

void BlockRows::addRow(const AuxLineStore& store, std::uint64_t molecule) {
  MoleculeProperties properties = analyzeMolecule(store, molecule, selection_.analysis);
  properties.num = ++rows_;
  properties.file = file_;
  if (!(properties.ending == JobEnding{})) {
    jobs_.push_back({rows_, properties.ending, std::string(properties.errorMessage)});
  }
  composeRow(properties, selection_.properties, writer_);
}

void BlockRows::addBlocks(std::string_view text, bool closed) {
  const AuxLineStore store = indexAuxText(text);
  std::uint64_t blocks = moleculeCount(store);
  // The closing marker line is indexed as a block too: two blocks and that line count as three,
  // and two rows are added.
  if (closed && blocks > 0) --blocks;
  for (std::uint64_t k = 1; k <= blocks; ++k) addRow(store, k);
}

void BlockRows::addMolecule(const AuxLineStore& store) { addRow(store, 1); }

void BlockRows::moveTo(OutputStep& step) {
  // Flushed before the sink is read, as the writer may still hold part of the rows.
  writer_.flush();
  step.rowCount = rows_;
  step.rows = std::move(sink_.text);
  step.marked = sink_.marked;
  step.jobs = std::move(jobs_);
  if (!step.jobs.empty()) step.label = file_;
  step.runLineBefore = runLineBefore_;
}

}  // namespace tabrix
