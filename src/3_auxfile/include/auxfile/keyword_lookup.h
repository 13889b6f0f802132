// Finding one value by key in a molecule's block: the first candidate key
// line that contains the key decides.
#pragma once

#include <cstdint>
#include <string_view>

#include "auxfile/aux_line_store.h"

namespace tabrix {

// What a real lookup gives when no candidate line holds the key. It differs
// from 0.0, which a matching line without a number gives, and shows in the
// table as "0.".
inline constexpr double MissingReal = 1.0E-19;

// A matching candidate line: its first 120 characters, the 1-based position
// of the key's first occurrence in it (before its first double quote), and
// its key-line index position. position is 0 when nothing matched.
struct KeyMatch {
  std::string_view line;
  std::size_t position = 0;
  std::uint64_t indexPosition = 0;
  explicit operator bool() const { return position != 0; }
};

// The first candidate line of molecule k that contains key, case-sensitively,
// in the part of its first 120 characters before its first double quote
// (keySearchPart): a title or comment naming a key supplies no value.
KeyMatch findKeyLine(const AuxLineStore& store, std::uint64_t molecule, std::string_view key);

// What each lookup reads from a matching line.
double realValueOfLine(std::string_view line);
std::int32_t integerValueOfLine(std::string_view line, std::size_t matchPosition);
std::string_view textValueOfLine(std::string_view line);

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

}  // namespace tabrix
