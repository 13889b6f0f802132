// What a key's matching line gives: the line that decides a key, and the
// value a real, an integer or a text lookup reads from it.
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

// What each lookup reads from a matching line.
double realValueOfLine(std::string_view line);
std::int32_t integerValueOfLine(std::string_view line, std::size_t matchPosition);
std::string_view textValueOfLine(std::string_view line);

}  // namespace tabrix
