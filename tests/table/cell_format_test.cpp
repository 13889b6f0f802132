/*
 * Checks the exact strings that the three cell formatters return for real, integer and text
 * values. Each test calls one formatter directly, with no table or sink involved, so a failure
 * here points at the formatting of a single cell. The numeric tests run through tables of value
 * and expected cell.
 */
#include "table/cell_format.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

TEST(FormatRealCell, SixDecimalsWithoutTrailingZeros) {
  struct Case {
    double value;
    std::string cell;
  };
  // The decimal point stays even when no decimals follow it, so 100.0 gives "100." and not "100".
  const std::vector<Case> cases = {
      {0.0, "0."},
      {100.0, "100."},
      {7.0, "7."},
      {12.5, "12.5"},
      {0.0004, "0.0004"},
      {-41.84, "-41.84"},
      {1.0e-19, "0."},
      {4.184e-19, "0."},
      {999999.9999994, "999999.999999"},
      {-99999.9999994, "-99999.999999"},
      {-56.2134567, "-56.213457"},
      // Too wide for 13 characters, written in full all the same.
      {1234567.0, "1234567."},
      {-100000.0, "-100000."},
      {999999.9999996, "1000000."},
      {-12345678.25, "-12345678.25"},
      // A minus sign stays on a value that rounds to zero.
      {-1.0e-19, "-0."},
      {-0.0, "-0."},
      // Ties are rounded as the exact binary value rounds: 0.0078125 is exact.
      {0.0078125, "0.007812"},
      {0.0234375, "0.023438"},
  };
  // The cases share this one line, so the streamed value tells which of them failed.
  for (const Case& c : cases) EXPECT_EQ(formatRealCell(c.value), c.cell) << c.value;
  // 1.0e300 has 301 digits before the point, and the point makes 302.
  EXPECT_EQ(formatRealCell(1.0e300).size(), 302u);
}

TEST(FormatRealCell, ValuesThatAreNotFiniteGiveAsterisks) {
  const std::string stars(13, '*');
  EXPECT_EQ(formatRealCell(std::numeric_limits<double>::infinity()), stars);
  EXPECT_EQ(formatRealCell(-std::numeric_limits<double>::infinity()), stars);
  EXPECT_EQ(formatRealCell(std::nan("")), stars);
}

TEST(FormatIntCell, PlainDigits) {
  struct Case {
    std::int64_t value;
    std::string cell;
  };
  const std::vector<Case> cases = {
      {0, "0"},           {7, "7"},   {10, "10"}, {99, "99"}, {100, "100"},
      {999999999, "999999999"},       {-1, "-1"}, {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"}, {5000000000LL, "5000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatIntCell(c.value), c.cell) << c.value;
}

TEST(FormatTextCell, TrailingBlanksGoTabsAndReturnsBecomeBlanks) {
  EXPECT_EQ(formatTextCell(" CLOSED SHELL   "), " CLOSED SHELL");
  EXPECT_EQ(formatTextCell("   "), "");
  EXPECT_EQ(formatTextCell("a\tb\rc"), "a b c");
  // The tab at the end counts as a trailing blank: it goes entirely and leaves no space behind.
  EXPECT_EQ(formatTextCell("ab\t"), "ab");
  const std::string long120(120, 'x');
  EXPECT_EQ(formatTextCell(long120), long120);  // never cut
}

}  // namespace
}  // namespace tabrix
