// Reading an array block: a key line that announces a count, then lines of
// numbers that supply the elements.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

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
  // keyLine is a matching line of text; end is where the molecule's lines
  // end (moleculeEnd).
  ArrayElements(std::string_view text, const KeyMatch& keyLine, std::uint64_t end);

  // The next element; false once the count is reached or no line is left.
  bool next(double& value);
  // The elements delivered so far.
  std::int64_t count() const { return count_; }

 private:
  std::string_view text_;
  std::uint64_t offset_ = 0;  // the next value line
  std::uint64_t end_ = 0;
  std::int64_t expected_ = 0;
  std::int64_t count_ = 0;
  NumberFields fields_{{}, 0};  // of the current value line
};

// Reads the block whose key line is the given match into elements 1 to
// count of destination, which grows as values arrive.
void readArrayBlock(const AuxLineStore& store, const KeyMatch& keyLine, std::uint64_t end,
                    std::vector<double>& destination, std::int64_t& count);

// Every candidate key line of molecule k that contains key before its first
// double quote (as findKeyLine looks) starts a new read; the last one stays.
// When no candidate holds the key, destination and count are left as they
// are.
void readRealArray(const AuxLineStore& store, std::uint64_t molecule, std::string_view key,
                   std::vector<double>& destination, std::int64_t& count);

}  // namespace tabrix
