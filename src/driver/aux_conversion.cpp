#include "driver/aux_conversion.h"

#include "analysis/electronic_structure.h"
#include "auxfile/molecule_stream.h"
#include "driver/block_pipeline.h"
#include "table/row_composition.h"

namespace tabrix {
namespace {

// Adds the row of one block; false when the writer failed.
bool addRow(const AuxLineStore& block, const MoleculeRows& rows, std::int64_t number) {
  MoleculeProperties properties = analyzeMolecule(block, 1);
  properties.num = number;  // the block holds its molecule as its first
  properties.file = rows.fileLabel;
  composeRow(properties, rows.selection, rows.writer);
  return !rows.writer.failed();
}

}  // namespace

AuxConversion convertMolecules(AuxInput& input, const MoleculeRows& rows) {
  AuxConversion result;
  MoleculeStream molecules(input);
  bool written = true;
  if (rows.readAhead) {
    BlockPipeline blocks(molecules, [&input] { return input.fileBytesRead(); });
    for (const AuxLineStore* block = blocks.next(); block != nullptr; block = blocks.next()) {
      written = addRow(*block, rows, rows.firstNumber + result.rows);
      if (!written) break;
      ++result.rows;
      if (rows.progress != nullptr) {
        rows.progress->update(blocks.bytesRead(), static_cast<std::uint64_t>(result.rows));
      }
    }
    blocks.finish();
  } else {
    AuxLineStore block;
    while (molecules.next(block)) {
      written = addRow(block, rows, rows.firstNumber + result.rows);
      if (!written) break;
      ++result.rows;
      if (rows.progress != nullptr) {
        rows.progress->update(input.fileBytesRead(), static_cast<std::uint64_t>(result.rows));
      }
    }
  }
  if (rows.progress != nullptr) rows.progress->erase();
  if (!written) {
    result.outcome = AuxConversion::Outcome::WriteFailed;
  } else if (input.failure().kind != ReadFailure::Kind::None) {
    result.outcome = AuxConversion::Outcome::InputFailed;
  } else if (molecules.empty()) {
    // A file holds no line exactly when it holds no byte.
    result.outcome = AuxConversion::Outcome::NoLines;
  } else if (result.rows == 0) {
    result.firstBytes = molecules.firstBytes();
  }
  return result;
}

}  // namespace tabrix
