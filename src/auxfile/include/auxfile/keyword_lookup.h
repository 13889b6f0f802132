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
// of the key's first occurrence in it (before its first double quote), its
// key-line index position, and whether the line runs on past its first 120
// characters. position is 0 when nothing matched.
// The position, at most 120, takes 32 bits, so that a match fits 32 bytes:
// a block's matches are written at every key line that holds a key.
struct KeyMatch {
  std::string_view line;
  std::uint64_t indexPosition = 0;
  std::uint32_t position = 0;
  bool runsOn = false;
  explicit operator bool() const { return position != 0; }
};

// The match of key line p of store at a 1-based position.
inline KeyMatch keyMatchAt(const AuxLineStore& store, std::uint64_t p, std::size_t position) {
  const KeyLineEntry& entry = keyLineEntry(store, p);
  return {store.text.substr(entry.offset, entry.width), p, static_cast<std::uint32_t>(position),
          entry.runsOn != 0};
}

// What each lookup reads from a matching line.
double realValueOfLine(std::string_view line);
std::int32_t integerValueOfLine(std::string_view line, std::size_t matchPosition);
// The text of a quoted value runs from its opening quote to the line's last
// character other than a blank, which is taken to be the closing quote; in
// a line that runs on past its 120 characters, the closing quote lies past
// them, and the text runs to the 120th.
std::string_view textValueOfLine(std::string_view line, bool runsOn);

}  // namespace tabrix
