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

// Cuts the first usedLength characters of a line of numbers into fields
// (blanks, tabs and commas separate them) and appends one value per field to
// values, in field order. Each field's value is parseReal from the field's
// start over the whole text, so a field without a number takes the next
// number of the line.
void splitNumbers(std::string_view text, std::size_t usedLength,
                  std::vector<double>& values);

}  // namespace tabrix
