// A molecule block of a stream too large to hold in memory: its bytes go to
// a temporary file as they pass by, its key lines are kept as a regular
// file's large block keeps them, and the value lines of its arrays are read
// back from the file by offset when it is converted. A stream cannot be
// read twice, so the file stands in for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "auxfile/large_block.h"
#include "system/byte_reader.h"
#include "system/spill_file.h"

namespace tabrix {

class SpilledBlock {
 public:
  // A block whose bytes, its marker line first, are to be taken; null when
  // no temporary file can be made, and the block is then held in memory.
  static std::unique_ptr<SpilledBlock> begin();

  // Takes the stream's next bytes; returns how many: all, or fewer once the
  // block is complete, its closing line (the next block's marker line)
  // taken.
  std::size_t take(std::string_view bytes);
  bool complete() const { return block_.complete(); }
  // The stream ended after the bytes taken: the block is its last.
  void takeEnd() { block_.takeEnd(); }
  // Once complete, the bytes taken from the next block's marker line on,
  // which begin the stream's next block: appended to into.
  bool takenAfterTheBlock(std::string& into) const;

  // The block's row is made from this store; a failure of the file (a write
  // or a read) fails the block, and is told after the store is used.
  AuxLineStore store();
  const ReadFailure& failure() const { return failure_; }

 private:
  explicit SpilledBlock(SpillFile file);
  bool write(std::string_view bytes);
  bool readAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) const;

  // The file's bytes, for the lookups' value lines.
  class FileBytes : public BlockBytes {
   public:
    explicit FileBytes(const SpilledBlock& block) : block_(block) {}
    std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) const override;

   private:
    const SpilledBlock& block_;
  };

  SpillFile file_;
  std::uint64_t written_ = 0;
  LargeBlock block_;
  FileBytes bytes_;
  mutable ReadFailure failure_;
};

}  // namespace tabrix
