#include "cell_format.h"

#include <array>
#include <charconv>
#include <cmath>

#include "auxfile/line_text.h"

namespace tabrix {

std::string formatRealCell(double value) {
  if (!std::isfinite(value)) return std::string(13, '*');
  // The largest double has 309 digits before the point.
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  return std::string(text);
}

std::string formatIntCell(std::int64_t value) {
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string formatTextCell(std::string_view value) {
  std::string text(value);
  for (char& c : text) {
    if (c == '\t' || c == '\r') c = ' ';
  }
  text.resize(trimTrailingBlanks(text).size());
  return text;
}

}  // namespace tabrix
