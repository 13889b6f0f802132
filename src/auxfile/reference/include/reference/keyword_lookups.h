// The key-by-key lookups, each value found on its own as the rules state
// it: the reference that the one-pass key search and the blocks of the
// pipeline are checked against by tests, fuzzers and benchmarks. The
// program itself finds every key of a molecule in one pass.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "auxfile/array_lookup.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/keyword_lookup.h"

namespace tabrix {

// The first candidate line of molecule k that contains key, case-sensitively,
// in the part of its first 120 characters before its first double quote
// (keySearchPart): a title or comment naming a key supplies no value.
KeyMatch findKeyLine(const AuxLineStore& store, std::uint64_t molecule, std::string_view key);

// The last such line: what decides a key whose last line decides it.
KeyMatch findLastKeyLine(const AuxLineStore& store, std::uint64_t molecule, std::string_view key);

// The real after the first "=" of the matching line; MissingReal when absent.
double findKeywordReal(const AuxLineStore& store, std::uint64_t molecule, std::string_view key);

// The first number from the key on, rounded halves away from zero; 0 when
// absent.
std::int32_t findKeywordInteger(const AuxLineStore& store, std::uint64_t molecule,
                                std::string_view key);

// The quoted text of the matching line, or what follows its first "=", or
// the whole line, without trailing blanks; empty when absent. The view points
// into the aux file's bytes.
std::string_view findKeywordText(const AuxLineStore& store, std::uint64_t molecule,
                                 std::string_view key);

// Reads the block whose key line is the given match into elements 1 to
// count of destination, which grows as values arrive.
void readArrayBlock(const AuxLineStore& store, const KeyMatch& keyLine, std::uint64_t end,
                    std::vector<double>& destination, std::int64_t& count);

// The first candidate key line of molecule k that contains key (as
// findKeyLine finds it) starts the read, as for every other key: a block of
// several points (a reaction path) gives the arrays of its first point, with
// the other values of that point. When no candidate holds the key,
// destination and count are left as they are.
void readRealArray(const AuxLineStore& store, std::uint64_t molecule, std::string_view key,
                   std::vector<double>& destination, std::int64_t& count);

}  // namespace tabrix
