#include "auxfile/keyword_lookup.h"

#include "auxfile/line_text.h"
#include "auxfile/number_conversion.h"

namespace tabrix {

double realValueOfLine(std::string_view line) {
  std::size_t equals = findPosition(line, '=');
  if (equals == 0) equals = 1;
  return parseReal(line, equals);
}

std::int32_t integerValueOfLine(std::string_view line, std::size_t matchPosition) {
  return roundToInt32(parseReal(line, matchPosition));
}

std::string_view textValueOfLine(std::string_view line, bool runsOn) {
  const std::size_t t = trimTrailingBlanks(line).size();
  std::size_t from = 1;
  std::size_t to = t;
  if (const std::size_t quote = findPosition(line, '"'); quote != 0) {
    // The last non-blank character is taken to be the closing quote, but
    // for a line that runs on: a title that fills its line puts the quote
    // past the characters that count, and its own last letter stays.
    from = quote + 1;
    to = runsOn ? t : t - 1;
  } else if (const std::size_t equals = findPosition(line, '='); equals != 0) {
    from = equals + 1;
  }
  if (to < from) return {};
  return trimTrailingBlanks(line.substr(from - 1, to - from + 1));
}

}  // namespace tabrix
