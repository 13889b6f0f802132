// The rows of one input that wait for the rows of the inputs before it, in
// a table of many: held in memory up to a limit, and the rest in a spill
// file, so that the memory of a run stays bounded however many rows wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/spill_file.h"
#include "table/table_writer.h"

namespace tabrix {

// A writer for a RowBuffer writes no header and leaves molecule numbers to
// the buffer: they are known only once the rows before are counted.
inline constexpr TableWriter::Options kBufferedRows{.headerLines = false, .numbersToSink = true};

class RowBuffer : public TableSink {
 public:
  explicit RowBuffer(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {}

  bool write(std::string_view bytes) override;
  // Keeps a mark in the rows: a table cell holds no NUL byte, so a number
  // between two NUL bytes stands out from the rows around it.
  bool writeMoleculeNumber(std::int64_t number) override;

  // The bytes held so far, and dropping those after size: the rows of an
  // archive's member that failed.
  std::uint64_t size() const { return spilled_ + memory_.size(); }
  void truncate(std::uint64_t size);

  // Writes the rows to sink, each molecule number raised by base. False
  // when the spill file failed (errorNumber() then tells why) or the sink
  // did.
  bool replay(TableSink& sink, std::int64_t base);
  int errorNumber() const { return errorNumber_; }

 private:
  bool spill();

  std::size_t memoryLimit_;
  std::string memory_;     // the bytes after the spilled ones
  SpillFile file_;
  std::uint64_t spilled_ = 0;  // bytes in the file that count
  int errorNumber_ = 0;
};

}  // namespace tabrix
