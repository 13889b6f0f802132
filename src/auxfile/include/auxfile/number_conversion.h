// Reading numbers as the calculation program writes them: signs, points and
// the exponent letters D and E, from any position of a line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tabrix {

// The real read from the characters first to last (1-based, inclusive) by
// the digit rules: accumulate value * 10 + digit, then add each fraction
// digit times a weight divided by 10 per digit. No exponent handling.
double digitsToReal(std::string_view text, std::size_t first, std::size_t last);

// The first number at or after the 1-based start position, 0.0 when there
// is none. Never fails.
double parseReal(std::string_view text, std::size_t start);

// The 1-based position of the first number at or after start, 0 when the
// text holds none there.
std::size_t findNumberStart(std::string_view text, std::size_t start);

// The number that starts at the 1-based position p (where findNumberStart
// found one).
double readNumberAt(std::string_view text, std::size_t p);

// The fields of a line of numbers, one at a time: the first usedLength
// characters cut at blanks, tabs and commas, each field giving the value of
// parseReal from its start over the whole text, so a field without a number
// takes the next number of the line. Linear in the line's length whatever
// it holds.
class NumberFields {
 public:
  NumberFields(std::string_view text, std::size_t usedLength);
  // The next field's value; false when no field is left.
  bool next(double& value);

 private:
  std::string_view text_;
  std::size_t used_;
  std::size_t at_ = 0;  // where the search for the next field goes on (0-based)
  // The number that the last search found, by its 1-based start (past the
  // end of the text when there was none), and its value.
  bool searched_ = false;
  std::size_t numberStart_ = 0;
  double numberValue_ = 0.0;
};

// Appends the value of every field of the line to values, in field order.
void splitNumbers(std::string_view text, std::size_t usedLength,
                  std::vector<double>& values);

}  // namespace tabrix
