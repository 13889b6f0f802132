#include "auxfile/number_conversion.h"

#include <cmath>
#include <limits>

#include "auxfile/line_text.h"
#include "auxfile/powers_of_ten.h"
#include "auxfile/real_power.h"

namespace tabrix {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isSign(char c) { return c == '+' || c == '-'; }
constexpr bool isExponentLetter(char c) {
  return c == 'D' || c == 'd' || c == 'E' || c == 'e';
}

// True when a number starts at position p.
bool startsNumber(std::string_view text, std::size_t p) {
  const char c = charAt(text, p);
  if (isDigit(c)) return true;
  const char next = charAt(text, p + 1);
  if (isSign(c)) {
    return isDigit(next) || (next == '.' && isDigit(charAt(text, p + 2)));
  }
  return c == '.' && isDigit(next);
}

// The weights of the fraction digits: 1 divided by 10 once per digit, each
// step rounded as a real division. Taken from this table they are the very
// values the repeated division gives, without a division per digit. After
// 324 divisions the weight is 0 and stays 0.
struct FractionWeights {
  static constexpr std::size_t kCount = 400;
  double weight[kCount + 1];
  FractionWeights() {
    double w = 1.0;
    weight[0] = w;
    for (std::size_t k = 1; k <= kCount; ++k) {
      w = w / 10.0;
      weight[k] = w;
    }
  }
  double operator[](std::size_t k) const { return k <= kCount ? weight[k] : 0.0; }
};

const FractionWeights& fractionWeights() {
  static const FractionWeights weights;
  return weights;
}

// 10 raised to the exponent. A whole exponent takes the correctly rounded
// power from the table of literals (the same bits on every platform);
// beyond the table the power is infinite or zero, as it rounds. A
// fractional exponent, which the calculation program never writes, takes
// the real power.
double powerOfTen(double exponent) {
  if (exponent != std::trunc(exponent)) return realPowerOfTen(exponent);
  if (exponent > kLargestPowerOfTen) return std::numeric_limits<double>::infinity();
  if (exponent < kSmallestPowerOfTen) return 0.0;
  return kPowersOfTen[static_cast<std::size_t>(static_cast<int>(exponent) - kSmallestPowerOfTen)];
}

}  // namespace

double digitsToReal(std::string_view text, std::size_t first, std::size_t last) {
  // Past the end of the text there are only blanks, which are skipped.
  if (last > text.size()) last = text.size();
  double value = 0.0;
  bool negative = false;
  std::size_t pos = first;
  bool fractionFollows = false;
  for (; pos <= last; ++pos) {
    const char c = text[pos - 1];
    if (isDigit(c)) {
      value = value * 10.0 + static_cast<double>(c - '0');
    } else if (c == ' ' || c == '+') {
      continue;
    } else if (c == '-') {
      // The minus mark stays, whatever follows.
      negative = true;
    } else if (c == '.') {
      fractionFollows = true;
      ++pos;
      break;
    } else {
      return negative ? -value : value;
    }
  }
  double fraction = 0.0;
  if (fractionFollows) {
    const FractionWeights& weights = fractionWeights();
    std::size_t digits = 0;  // the k-th fraction digit weighs 1 divided by 10 k times
    for (; pos <= last; ++pos) {
      const char c = text[pos - 1];
      if (isDigit(c)) {
        ++digits;
        fraction = fraction + static_cast<double>(c - '0') * weights[digits];
      } else if (c != ' ') {
        break;
      }
    }
  }
  const double result = value + fraction;
  return negative ? -result : result;
}

std::size_t findNumberStart(std::string_view text, std::size_t start) {
  const std::size_t width = text.size();
  if (start < 1) start = 1;
  for (std::size_t p = start; p <= width; ++p) {
    const char c = text[p - 1];
    // Most characters cannot start a number: only digits, signs and points.
    if ((isDigit(c) || isSign(c) || c == '.') && startsNumber(text, p)) return p;
  }
  return 0;
}

double readNumberAt(std::string_view text, std::size_t p) {
  const std::size_t width = text.size();
  // Extend the number from p + 1 on; an exponent letter may be taken once.
  std::size_t exponentAt = 0;
  std::size_t q = p + 1;
  for (; q <= width; ++q) {
    const char c = text[q - 1];
    if (isDigit(c)) continue;
    const char next = charAt(text, q + 1);
    bool belongs = false;
    if (isSign(c)) {
      belongs = exponentAt != 0 &&
                (isDigit(next) ||
                 (next == '.' && (isDigit(charAt(text, q + 2)) ||
                                  isExponentLetter(charAt(text, q + 2)))));
    } else if (c == '.') {
      belongs = isDigit(next) || isExponentLetter(next);
    } else if (isExponentLetter(c)) {
      if (exponentAt == 0) {
        exponentAt = q;
        belongs = true;
      }
    }
    if (!belongs) break;
  }
  std::size_t last = q - 1;

  // A trailing exponent letter is not part of the number: "1.5E " is 1.5.
  if (exponentAt == last) {
    exponentAt = 0;
    --last;
  }
  if (exponentAt == 0) return digitsToReal(text, p, last);
  const double mantissa = digitsToReal(text, p, exponentAt - 1);
  const double exponent = digitsToReal(text, exponentAt + 1, last);
  return mantissa * powerOfTen(exponent);
}

double parseReal(std::string_view text, std::size_t start) {
  const std::size_t p = findNumberStart(text, start);
  return p == 0 ? 0.0 : readNumberAt(text, p);
}

NumberFields::NumberFields(std::string_view text, std::size_t usedLength)
    : text_(text), used_(usedLength < text.size() ? usedLength : text.size()) {}

bool NumberFields::next(double& value) {
  // Tabs and commas separate fields like blanks. They are not replaced in the
  // text: none of the three starts or continues a number, so every value is
  // the same as with blanks in their place.
  const auto separates = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  std::size_t i = at_;
  if (i > 0 && !separates(text_[i - 1])) {
    while (i < used_ && !separates(text_[i])) ++i;  // the rest of the last field
  }
  while (i < used_ && separates(text_[i])) ++i;
  if (i >= used_) {
    at_ = used_;
    return false;
  }
  at_ = i + 1;
  const std::size_t field = i + 1;  // 1-based
  // The value is that of the first number at or after the field's start.
  // Once found, it is that of every later field that starts before it: a
  // line of words then costs one look ahead, not one per word.
  if (!searched_ || field > numberStart_) {
    searched_ = true;
    numberStart_ = findNumberStart(text_, field);
    if (numberStart_ == 0) numberStart_ = text_.size() + 1;  // none up to the end
    numberValue_ = numberStart_ <= text_.size() ? readNumberAt(text_, numberStart_) : 0.0;
  }
  value = numberValue_;
  return true;
}

void splitNumbers(std::string_view text, std::size_t usedLength,
                  std::vector<double>& values) {
  NumberFields fields(text, usedLength);
  for (double value = 0.0; fields.next(value);) values.push_back(value);
}

}  // namespace tabrix
