// Text rules shared by every reader of aux and initialization lines: the
// 120-character window, the part of a key line that keys are looked for in,
// blank trimming, 1-based positions and rounding.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace tabrix {

// Key lines, the texts read from them and the lines of the initialization
// file count only their first 120 characters: the calculation program wrote
// fixed-width records, and a key or value beyond that width was never meant
// to be read. Value lines of arrays are the one exception (see array_lookup).
inline constexpr std::size_t kLineWidth = 120;

inline std::string_view first120(std::string_view line) {
  return line.substr(0, line.size() < kLineWidth ? line.size() : kLineWidth);
}

// The part of a key line in which keys and the molecule marker are looked
// for: its first 120 characters up to its first double quote. Titles,
// comments and the keyword line are written between quotes, after their
// key, so a key name or the marker inside such a text is never taken for a
// key. Values are read from the whole of the first 120 characters.
inline std::string_view keySearchPart(std::string_view line) {
  line = first120(line);
  return line.substr(0, line.find('"'));
}

// A blank is the space character only; tabs are ordinary characters.
inline constexpr bool isBlank(char c) { return c == ' '; }

inline std::string_view trimTrailingBlanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

inline std::string_view trimBlanks(std::string_view text) {
  text = trimTrailingBlanks(text);
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

// The character at a 1-based position; positions past the end read as a
// blank, as if the text were padded to its fixed width.
inline constexpr char charAt(std::string_view text, std::size_t position) {
  return position >= 1 && position <= text.size() ? text[position - 1] : ' ';
}

// 1-based position of the first occurrence of key in text, 0 when absent.
inline std::size_t findPosition(std::string_view text, std::string_view key) {
  const std::size_t found = text.find(key);
  return found == std::string_view::npos ? 0 : found + 1;
}

inline std::size_t findPosition(std::string_view text, char c) {
  const std::size_t found = text.find(c);
  return found == std::string_view::npos ? 0 : found + 1;
}

inline constexpr bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Rounds to the nearest whole number, halves away from zero, clamped to the
// 32-bit signed range; a value that is not a number gives 0.
inline std::int32_t roundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace tabrix
