#include "auxfile/number_conversion.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/powers_of_ten.h"
#include "auxfile/real_power.h"

namespace tabrix {
namespace {

struct ParseCase {
  std::string text;
  double expected;
};

// The example rows: each must give the value shown, up to the last bits that
// the digit-by-digit arithmetic may differ from the decimal literal in.
TEST(ParseReal, ReadsTheFirstNumberFromPositionOne) {
  const std::vector<ParseCase> cases = {
      {"  +0.12345D+03", 123.45}, {"-1.5E-3", -0.0015},   {"1.0D2", 100.0},
      {"1.E5", 100000.0},         {".5", 0.5},            {"-.5", -0.5},
      {"5.", 5.0},                {"1.2.3", 1.2},         {"12abc", 12.0},
      {"1.5E+ ", 1.5},            {"KEY=12 UNITS", 12.0}, {"abc", 0.0},
      {"-", 0.0},                 {".", 0.0},             {"x-.5y", -0.5},
      {"1-2", 1.0},               {"1.5e2", 150.0},       {"2d-1", 0.2},
      {"", 0.0},                  {"+", 0.0},             {"- 5", 5.0},
  };
  for (const ParseCase& c : cases) {
    EXPECT_DOUBLE_EQ(parseReal(c.text, 1), c.expected) << "text: '" << c.text << "'";
  }
}

TEST(ParseReal, StartPositionSelectsWhereTheSearchBegins) {
  EXPECT_EQ(parseReal("123", 2), 23.0);
  EXPECT_EQ(parseReal("123", 4), 0.0);
  EXPECT_EQ(parseReal("A=1 B=2", 4), 2.0);
  EXPECT_EQ(parseReal("12", 0), 12.0);
}

// The arithmetic is the digit-by-digit one, not a correctly rounded
// conversion: these bit patterns differ from what strtod gives.
TEST(ParseReal, UsesDigitByDigitArithmeticToTheLastBit) {
  EXPECT_EQ(parseReal("9999999999999999999999999", 1), 1.0000000000000003e25);
  EXPECT_NE(parseReal("9999999999999999999999999", 1), std::strtod("9999999999999999999999999", nullptr));

  // 0.000001 read this way lies just above 1.0e-6, so an occupancy written
  // so is not empty.
  const double small = parseReal("0.000001", 1);
  EXPECT_GT(small, 1.0e-6);
  EXPECT_GT(std::fabs(small), 1.0e-6);

  double expected = 0.0;
  double weight = 1.0;
  for (const int digit : {1, 2, 3, 4, 5}) {
    weight = weight / 10.0;
    expected = expected + digit * weight;
  }
  EXPECT_EQ(parseReal("+0.12345D+03", 1), expected * 1e3);
}

TEST(ParseReal, ExponentRules) {
  EXPECT_EQ(parseReal("1.5E", 1), 1.5);        // a trailing exponent letter is dropped
  EXPECT_EQ(parseReal("1E2E3", 1), 100.0);     // a second letter ends the number
  EXPECT_EQ(parseReal("2E-.5", 1), 2.0 * realPowerOfTen(-0.5));  // the exponent is a real
  EXPECT_EQ(parseReal("1.D1", 1), 10.0);       // a point before the letter belongs
  EXPECT_EQ(parseReal("1E+", 1), 1.0);         // a sign in the last position ends it
  EXPECT_TRUE(std::isinf(parseReal("1E999", 1)));
}

// Whole exponents give the correctly rounded power of ten, the value of the
// literal 1e<e>, whatever the system's pow would give: glibc's pow is one
// unit off at 23 and 210, other libraries elsewhere.
TEST(ParseReal, WholeExponentsTakeTheCorrectlyRoundedPowerOfTen) {
  for (int e = kSmallestPowerOfTen; e <= kLargestPowerOfTen; ++e) {
    const std::string literal = "1e" + std::to_string(e);
    const double expected = std::strtod(literal.c_str(), nullptr);  // correctly rounded
    ASSERT_EQ(kPowersOfTen[static_cast<std::size_t>(e - kSmallestPowerOfTen)], expected) << literal;
    ASSERT_EQ(realPowerOfTen(e), expected) << literal;
    ASSERT_EQ(parseReal("1D" + std::to_string(e), 1), expected) << literal;
  }
  EXPECT_EQ(parseReal("1.0D+23", 1), 1e23);
  EXPECT_EQ(parseReal("1.0D+210", 1), 1e210);
  EXPECT_EQ(parseReal("+0.780450D-02", 1), 0.78045 * 1e-2);
  // Beyond the doubles the power rounds to infinity or zero.
  EXPECT_TRUE(std::isinf(parseReal("1D309", 1)));
  EXPECT_EQ(parseReal("1D-324", 1), 0.0);
  EXPECT_TRUE(std::isnan(parseReal("0D999", 1)));  // zero times infinity
}

// A fractional exponent takes the real power, rounded to the nearest
// double by this program's own arithmetic, so that every platform gives the
// same bits. The cases are ones where a library pow is one unit off.
TEST(ParseReal, FractionalExponentsTakeTheCorrectlyRoundedRealPower) {
  struct Case {
    double exponent;
    double power;  // 10 to the exponent (the double nearest to it), correctly rounded
  };
  const std::vector<Case> cases = {
      {-78.34, 4.5708818961487147e-79},  {260.75, 5.62341325190349e+260},
      {282.96, 9.120108393558668e+282},  {-42.35, 4.466835921509617e-43},
      {192.4, 2.5118864315096127e+192},  {-138.9, 1.2589254117941508e-139},
      {0.5, 3.1622776601683795},         {-0.5, 0.31622776601683794},
      {-307.75, 1.7782794100389226e-308}, {-320.5, 3.16e-321},
  };
  for (const Case& c : cases) EXPECT_EQ(realPowerOfTen(c.exponent), c.power) << c.exponent;
  EXPECT_EQ(parseReal("2E-.5", 1), 2.0 * 0.31622776601683794);
  EXPECT_TRUE(std::isinf(realPowerOfTen(308.5)));
  EXPECT_EQ(realPowerOfTen(-324.5), 0.0);
}

TEST(DigitsToReal, SignMarksAndEarlyEnds) {
  EXPECT_EQ(digitsToReal("-12", 1, 3), -12.0);
  EXPECT_EQ(digitsToReal("-+1", 1, 3), -1.0);  // a later "+" does not clear the mark
  EXPECT_EQ(digitsToReal("--1", 1, 3), -1.0);  // a second "-" does not undo it
  EXPECT_EQ(digitsToReal("1 2", 1, 3), 12.0);  // blanks are skipped
  EXPECT_EQ(digitsToReal("12x.5", 1, 5), 12.0);
  EXPECT_EQ(digitsToReal("1.5", 3, 1), 0.0);   // an empty range
}

std::vector<double> split(const std::string& text) {
  std::vector<double> values;
  std::size_t used = text.size();
  while (used > 0 && text[used - 1] == ' ') --used;
  splitNumbers(text, used, values);
  return values;
}

TEST(SplitNumbers, FieldsAreSeparatedByBlanksTabsAndCommas) {
  EXPECT_EQ(split("  12,  -3.5\t7E2 abc 9"), (std::vector<double>{12.0, -3.5, 700.0, 9.0, 9.0}));
  EXPECT_EQ(split("-1.0-2.0"), (std::vector<double>{-1.0}));
  EXPECT_EQ(split("     "), (std::vector<double>{}));
  EXPECT_EQ(split("abc"), (std::vector<double>{0.0}));
  EXPECT_EQ(split("1,,2"), (std::vector<double>{1.0, 2.0}));
}

TEST(SplitNumbers, UsedLengthLimitsTheFieldsNotTheValues) {
  std::vector<double> values;
  splitNumbers("1 2 3", 0, values);
  EXPECT_TRUE(values.empty());
  splitNumbers("ab 2", 1, values);  // one field, whose value is the next number
  EXPECT_EQ(values, (std::vector<double>{2.0}));
}

TEST(SplitNumbers, KeepsEveryFieldOfALongLine) {
  std::string line;
  for (int i = 0; i < 60; ++i) line += std::to_string(i % 10) + " ";
  const std::vector<double> values = split(line);
  ASSERT_EQ(values.size(), 60u);
  EXPECT_EQ(values[59], 9.0);
}

// splitNumbers as the rule reads: every field's value is parseReal from the
// field's start. The field reader must give the same values while reusing
// the number it found for the fields before it.
std::vector<double> splitByTheRule(const std::string& text) {
  std::vector<double> values;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto separates = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    if (!separates(text[i]) && (i == 0 || separates(text[i - 1]))) {
      values.push_back(parseReal(text, i + 1));
    }
  }
  return values;
}

TEST(SplitNumbers, GivesEveryFieldTheValueOfTheNumberAtOrAfterIt) {
  const std::vector<std::string> pieces = {"abc", "1", "-2.5", "x", "+", "-", ".", "1E", "E5",
                                           "3D-2", ",", "\t", " ", "  ", "1-2", "-.5", "..."};
  std::mt19937 random(7);
  for (int line = 0; line < 3000; ++line) {
    std::string text;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    std::size_t used = text.size();
    while (used > 0 && text[used - 1] == ' ') --used;
    std::vector<double> values;
    splitNumbers(text, used, values);
    const std::vector<double> expected = splitByTheRule(text.substr(0, used) +
                                                        std::string(text.size() - used, ' '));
    ASSERT_EQ(values.size(), expected.size()) << "'" << text << "'";
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(values[i], expected[i]) << "'" << text << "' field " << i;
    }
  }
}

TEST(SplitNumbers, ALineOfWordsTakesTheNumberAtItsEnd) {
  std::string line;
  for (int i = 0; i < 10000; ++i) line += "word ";
  line += "42";
  std::vector<double> values;
  splitNumbers(line, line.size(), values);
  ASSERT_EQ(values.size(), 10001u);
  EXPECT_EQ(values.front(), 42.0);
  EXPECT_EQ(values.back(), 42.0);
  values.clear();
  splitNumbers(line, line.size() - 3, values);  // the number outside the used length still counts
  ASSERT_EQ(values.size(), 10000u);
  EXPECT_EQ(values.front(), 42.0);
}

}  // namespace
}  // namespace tabrix
