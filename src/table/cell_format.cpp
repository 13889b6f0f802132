#include "cell_format.h"

#include <array>
#include <charconv>
#include <cmath>

#include "auxfile/line_text.h"

namespace tabrix {

void appendRealCell(std::string& line, double value) {
  if (!std::isfinite(value)) {
    line.append(13, '*');
    return;
  }
  // The largest double has 309 digits before the point.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // Trailing zeros go; the point stops them.
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  line += text;
}

void appendIntCell(std::string& line, std::int64_t value) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  line.append(buffer.data(), result.ptr);
}

void appendTextCell(std::string& line, std::string_view value) {
  value = trimTrailingBlanks(value);
  const std::size_t start = line.size();
  line += value;
  for (std::size_t i = start; i < line.size(); ++i) {
    if (line[i] == '\t' || line[i] == '\r') line[i] = ' ';
  }
  // A tab or carriage return that became a blank at the end is trimmed too.
  while (line.size() > start && line.back() == ' ') line.pop_back();
}

std::string formatRealCell(double value) {
  std::string cell;
  appendRealCell(cell, value);
  return cell;
}

std::string formatIntCell(std::int64_t value) {
  std::string cell;
  appendIntCell(cell, value);
  return cell;
}

std::string formatTextCell(std::string_view value) {
  std::string cell;
  appendTextCell(cell, value);
  return cell;
}

}  // namespace tabrix
