#include "cli/aux_conversion.h"

#include "analysis/electronic_structure.h"
#include "auxfile/input_bytes.h"
#include "auxfile/molecule_chunks.h"
#include "auxfile/molecule_stream.h"
#include "cli/block_converters.h"
#include "cli/block_pipeline.h"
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

// Writes the rows of the oldest batch or chunk given to the converters;
// false when the writer failed. done counts the rows written.
bool writeOldest(BlockConverters& converters, const MoleculeRows& rows, std::int64_t& done) {
  const BlockConverters::Lines lines = converters.takeOldest();
  rows.writer.addDataLines(lines.text, lines.rows);
  done += lines.rows;
  if (rows.progress != nullptr) {
    rows.progress->update(lines.bytesRead, static_cast<std::uint64_t>(done));
  }
  return !rows.writer.failed();
}

// Writes the oldest rows until the converters have room for one more batch
// or chunk (with none, until all are written).
bool makeRoom(BlockConverters& converters, const MoleculeRows& rows, std::int64_t& done,
              bool all = false) {
  while (!converters.empty() &&
         (all || converters.bytesGiven() >= kBytesGivenAtOnce ||
          converters.batchesGiven() >= 2 * std::size_t{rows.converters})) {
    if (!writeOldest(converters, rows, done)) return false;
  }
  return true;
}

// Converts the blocks read ahead on the converting threads, their rows
// written in file order; false when the writer failed. done counts the rows
// written.
bool convertWithHelpers(BlockPipeline& blocks, const MoleculeRows& rows, std::int64_t& done) {
  BlockConverters converters(rows.converters, rows.selection, rows.fileLabel);
  std::int64_t given = done;  // rows written or being converted
  BlockPipeline::Batch batch;
  while (blocks.nextBatch(batch)) {
    // The first row makes the header lines, and a block of the stream's own
    // must be done with before the stream reads on: such a batch is
    // converted here, after every batch given before it.
    if (batch.handsOver || rows.writer.rowCount() == 0) {
      if (!makeRoom(converters, rows, done, true)) return false;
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
    if (!makeRoom(converters, rows, done)) return false;
    const auto count = static_cast<std::int64_t>(batch.blocks.size());
    converters.give(std::move(batch), rows.firstNumber + given);
    given += count;
  }
  return makeRoom(converters, rows, done, true);
}

// Converts the input cut into chunks on the converting threads, their rows
// written in file order; a block too long to be cut out is converted with
// the rest of the input as blocks read ahead. done counts the rows written.
bool convertInChunks(AuxInput& input, MoleculeChunks& chunks, const MoleculeRows& rows,
                     std::int64_t& done) {
  bool rest = false;
  {
    BlockConverters converters(rows.converters, rows.selection, rows.fileLabel);
    std::int64_t given = done;  // rows written or being converted
    MoleculeChunk chunk;
    for (MoleculeChunks::Next next = chunks.next(chunk); next != MoleculeChunks::Next::End;
         next = chunks.next(chunk)) {
      if (next == MoleculeChunks::Next::TooLarge) {
        rest = true;
        break;
      }
      // The first row makes the header lines: it is converted here.
      if (rows.writer.rowCount() == 0 && converters.empty()) {
        done += convertChunk(chunk, rows.firstNumber + done, rows.selection, rows.fileLabel,
                             rows.writer);
        given = done;
        if (rows.writer.failed()) return false;
        if (rows.progress != nullptr) {
          rows.progress->update(input.fileBytesRead(), static_cast<std::uint64_t>(done));
        }
        continue;
      }
      if (!makeRoom(converters, rows, done)) return false;
      const std::int64_t molecules = chunk.molecules;
      converters.give(std::move(chunk), rows.firstNumber + given, input.fileBytesRead());
      given += molecules;
      chunk.text = converters.spareText();
    }
    if (!makeRoom(converters, rows, done, true)) return false;
  }
  if (!rest) return true;
  InputFrom restOfInput(input, chunks.offset());
  MoleculeStream molecules(restOfInput);
  BlockPipeline blocks(molecules, [&input] { return input.fileBytesRead(); });
  const bool written = convertWithHelpers(blocks, rows, done);
  blocks.finish();
  return written;
}

// How a conversion ended, once its rows were written: empty tells that the
// input held no byte, firstBytes what it began with.
void settle(AuxConversion& result, bool written, const AuxInput& input, bool empty,
            const std::string& firstBytes) {
  if (!written) {
    result.outcome = AuxConversion::Outcome::WriteFailed;
  } else if (input.failure().kind != ReadFailure::Kind::None) {
    result.outcome = AuxConversion::Outcome::InputFailed;
  } else if (empty) {
    // A file holds no line exactly when it holds no byte.
    result.outcome = AuxConversion::Outcome::NoLines;
  } else if (result.rows == 0) {
    result.firstBytes = firstBytes;
  }
}

}  // namespace

AuxConversion convertMolecules(AuxInput& input, const MoleculeRows& rows) {
  AuxConversion result;
  if (rows.readAhead && rows.converters > 0) {
    // A file of many molecules is cut into chunks at its marker lines alone
    // and the chunks converted on several threads.
    MoleculeChunks chunks(input);
    const bool written = convertInChunks(input, chunks, rows, result.rows);
    if (rows.progress != nullptr) rows.progress->erase();
    settle(result, written, input, chunks.empty(), chunks.firstBytes());
    return result;
  }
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
  settle(result, written, input, molecules.empty(), molecules.firstBytes());
  return result;
}

}  // namespace tabrix
