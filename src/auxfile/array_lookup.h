// Reading an array block: a key line that announces a count, then lines of
// numbers that supply the elements.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "aux_line_store.h"
#include "keyword_lookup.h"

namespace tabrix {

// Reads the block whose key line is the given match: the count announced
// from the key on, then the numbers of the lines after the key line,
// comment lines (second character "#") skipped, until the count is reached
// or the file ends. Elements 1 to count of destination receive the values;
// destination grows as values arrive and is never sized from the announced
// count, so a corrupt count costs nothing until values appear.
void readArrayBlock(const AuxLineStore& store, const KeyMatch& keyLine,
                    std::vector<double>& destination, std::int64_t& count);

// Every candidate key line of molecule k that contains key starts a new
// read; the last one stays. When no candidate holds the key, destination and
// count are left as they are.
void readRealArray(const AuxLineStore& store, std::uint64_t molecule, std::string_view key,
                   std::vector<double>& destination, std::int64_t& count);

}  // namespace tabrix
