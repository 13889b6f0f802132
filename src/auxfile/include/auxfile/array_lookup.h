// Reading an array block: a key line that announces a count, then lines of
// numbers that supply the elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auxfile/aux_line_store.h"
#include "auxfile/keyword_lookup.h"
#include "auxfile/number_conversion.h"

namespace tabrix {

// The elements of one array block, one at a time: the count announced from
// the key on, then the numbers of the lines after the key line, comment
// lines (second character "#") skipped, until the count is reached or the
// molecule's lines end. Nothing is stored, so a corrupt count or a block of
// millions of numbers costs no memory.
class ArrayElements {
 public:
  ArrayElements() = default;
  // keyLine is a matching key line of store; end is where the molecule's
  // lines end (moleculeEnd).
  ArrayElements(const AuxLineStore& store, const KeyMatch& keyLine, std::uint64_t end);

  // The next element; false once the count is reached or no line is left.
  bool next(double& value);
  // The elements delivered so far.
  std::int64_t count() const { return count_; }

 private:
  // The next value line, false when none is left before end_.
  bool nextLine(std::string_view& line);
  // A block not held: the line from offset_ on, read again from its bytes.
  bool readLine(std::string_view& line);

  std::string_view text_;
  const BlockBytes* bytes_ = nullptr;
  std::string buffer_;             // bytes_: the bytes read, from bufferStart_ on
  std::uint64_t bufferStart_ = 0;
  std::uint64_t offset_ = 0;  // the next value line
  std::uint64_t end_ = 0;
  std::int64_t expected_ = 0;
  std::int64_t count_ = 0;
  NumberFields fields_{{}, 0};  // of the current value line
};

}  // namespace tabrix
