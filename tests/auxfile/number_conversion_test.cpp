#include "auxfile/number_conversion.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  EXPECT_EQ(parseReal("+0.12345D+03", 1), expected * std::pow(10.0, 3.0));
}

TEST(ParseReal, ExponentRules) {
  EXPECT_EQ(parseReal("1.5E", 1), 1.5);        // a trailing exponent letter is dropped
  EXPECT_EQ(parseReal("1E2E3", 1), 100.0);     // a second letter ends the number
  EXPECT_EQ(parseReal("2E-.5", 1), 2.0 * std::pow(10.0, -0.5));  // the exponent is a real
  EXPECT_EQ(parseReal("1.D1", 1), 10.0);       // a point before the letter belongs
  EXPECT_EQ(parseReal("1E+", 1), 1.0);         // a sign in the last position ends it
  EXPECT_TRUE(std::isinf(parseReal("1E999", 1)));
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

}  // namespace
}  // namespace tabrix
