// The blocks of a compressed file's units converted on the threads that
// decode them (see UnitConversion): each unit's blocks that begin after a
// line feed in it and end within it become the rows of one step, made as a
// chunk of a stream is made, so that the table is the same wherever the
// units begin.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "block_rows.h"
#include "input/unit_conversion.h"
#include "output_step.h"
#include "table/table_format.h"

namespace tabrix {

// A unit's blocks, converted: the step of their rows, numbered when its
// turn comes.
struct ConvertedBlocks : UnitConversion::Converted {
  std::size_t memory() const override { return step->rows.capacity() + sizeof(OutputStep); }
  std::unique_ptr<OutputStep> step;
};

class UnitBlockConversion : public UnitConversion {
 public:
  // file: the FILE cell of the rows; the blocks are indexed about
  // chunkBytes at a time.
  UnitBlockConversion(const RowSelection& selection, std::string_view file, TableFormat format,
                      std::size_t chunkBytes)
      : selection_(selection), file_(file), format_(format), chunkBytes_(chunkBytes) {}

  std::unique_ptr<UnitText> begin() override;

 private:
  class Text;

  const RowSelection& selection_;
  std::string_view file_;
  TableFormat format_;
  std::size_t chunkBytes_;
};

}  // namespace tabrix
