// What the fuzz targets share: the check that aborts, bytes in memory read
// as a file, and the table of a conversion through the molecule stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "analysis/electronic_structure.h"
#include "auxfile/input_bytes.h"
#include "auxfile/molecule_stream.h"
#include "system/byte_reader.h"
#include "table/column_table.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace tabrix::fuzzing {

inline void check(bool condition) {
  if (!condition) std::abort();
}

// Bytes in memory as a file, read in pieces of varying sizes.
class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    const std::size_t piece = 1 + (taken_ * 7919 + 13) % 5000;
    const std::size_t count = std::min({size, piece, bytes_.size() - taken_});
    std::memcpy(buffer, bytes_.data() + taken_, count);
    taken_ += count;
    return static_cast<std::int64_t>(count);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return taken_; }

 private:
  std::string bytes_;
  std::size_t taken_ = 0;
  ReadFailure failure_;
};

// The table of a conversion through the molecule stream over input.
inline std::string tableOf(InputBytes& input, const PropertySelection& selection) {
  StringSink sink;
  TableWriter writer(sink);
  MoleculeStream blocks(input);
  AuxLineStore block;
  for (std::int64_t k = 1; blocks.next(block); ++k) {
    MoleculeProperties properties = analyzeMolecule(block, 1);
    properties.num = k;
    composeRow(properties, selection, writer);
  }
  writer.flush();
  return sink.text;
}

}  // namespace tabrix::fuzzing
