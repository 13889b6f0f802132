#include "driver/aux_conversion.h"

#include "analysis/electronic_structure.h"
#include "auxfile/molecule_stream.h"
#include "driver/block_converters.h"
#include "driver/block_pipeline.h"
#include "table/row_composition.h"

namespace tabrix {
namespace {

// The converting threads hold at most about this many bytes of blocks, and
// two batches each, so that memory stays bounded however fast the blocks
// are read.
constexpr std::size_t kBytesGivenAtOnce = std::size_t{8} << 20;

// Adds the row of one block; false when the writer failed.
bool addRow(const AuxLineStore& block, const MoleculeRows& rows, std::int64_t number) {
  MoleculeProperties properties = analyzeMolecule(block, 1);
  properties.num = number;  // the block holds its molecule as its first
  properties.file = rows.fileLabel;
  composeRow(properties, rows.selection, rows.writer);
  return !rows.writer.failed();
}

// Converts the blocks read ahead on the converting threads, their rows
// written in file order; false when the writer failed. done counts the rows
// written.
bool convertWithHelpers(BlockPipeline& blocks, const MoleculeRows& rows, std::int64_t& done) {
  BlockConverters converters(rows.converters, rows.selection, rows.fileLabel);
  std::int64_t given = done;  // rows written or being converted
  const auto writeOldest = [&] {
    const BlockConverters::Lines lines = converters.takeOldest();
    rows.writer.addDataLines(lines.text, lines.rows);
    done += lines.rows;
    if (rows.progress != nullptr) {
      rows.progress->update(lines.bytesRead, static_cast<std::uint64_t>(done));
    }
    return !rows.writer.failed();
  };
  BlockPipeline::Batch batch;
  while (blocks.nextBatch(batch)) {
    // The first row makes the header lines, and a block of the stream's own
    // must be done with before the stream reads on: such a batch is
    // converted here, after every batch given before it.
    if (batch.handsOver || rows.writer.rowCount() == 0) {
      while (!converters.empty()) {
        if (!writeOldest()) return false;
      }
      for (const BlockPipeline::Block& block : batch.blocks) {
        if (!addRow(block.store, rows, rows.firstNumber + done)) return false;
        ++done;
        if (rows.progress != nullptr) {
          rows.progress->update(batch.bytesRead, static_cast<std::uint64_t>(done));
        }
      }
      given = done;
      continue;
    }
    while (!converters.empty() && (converters.bytesGiven() >= kBytesGivenAtOnce ||
                                   converters.batchesGiven() >= 2 * std::size_t{rows.converters})) {
      if (!writeOldest()) return false;
    }
    const auto count = static_cast<std::int64_t>(batch.blocks.size());
    converters.give(std::move(batch), rows.firstNumber + given);
    given += count;
  }
  while (!converters.empty()) {
    if (!writeOldest()) return false;
  }
  return true;
}

}  // namespace

AuxConversion convertMolecules(AuxInput& input, const MoleculeRows& rows) {
  AuxConversion result;
  MoleculeStream molecules(input);
  bool written = true;
  if (rows.readAhead) {
    BlockPipeline blocks(molecules, [&input] { return input.fileBytesRead(); });
    if (rows.converters > 0) {
      written = convertWithHelpers(blocks, rows, result.rows);
    } else {
      for (const AuxLineStore* block = blocks.next(); block != nullptr; block = blocks.next()) {
        written = addRow(*block, rows, rows.firstNumber + result.rows);
        if (!written) break;
        ++result.rows;
        if (rows.progress != nullptr) {
          rows.progress->update(blocks.bytesRead(), static_cast<std::uint64_t>(result.rows));
        }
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
