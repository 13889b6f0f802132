#include "table/cell_format.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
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

// A table for data tools keeps every digit: the shortest text that reads
// back to the same double, and reads back to it (with strtod, as pandas and
// Python's float do), in csv and tsv alike.
TEST(FormatRealCell, EveryDigitForDataTools) {
  struct Case {
    double value;
    std::string cell;
  };
  const std::vector<Case> cases = {
      {0.0010065, "0.0010065"},
      {4e-07, "4e-07"},
      {0.397698e-03, "0.000397698"},
      {-44.8289, "-44.8289"},
      {-187.5641176, "-187.5641176"},
      {1.0e-19, "1e-19"},
      // Whole numbers keep their point, as in mgx.
      {-40.0, "-40."},
      {0.0, "0."},
      {-0.0, "-0."},
      {1.0e22, "1e+22"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const TableFormat format : {TableFormat::Csv, TableFormat::Tsv}) {
    for (const Case& c : cases) EXPECT_EQ(formatRealCell(c.value, format), c.cell) << c.value;
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) {
    const auto value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    const std::string cell = formatRealCell(value, TableFormat::Csv);
    const double back = std::strtod(cell.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << cell;
  }
}

// The C library's %.6f, trailing zeros dropped: the rule every real cell
// follows, whichever way it is computed.
std::string printfCell(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  std::string text(buffer);
  while (text.back() == '0') text.pop_back();
  return text;
}

TEST(FormatRealCell, AgreesWithPrintfOnEveryKindOfValue) {
  std::mt19937_64 random(20261222);
  std::vector<double> values = {0.0000005, 0.0000015, 0.0000025, 2.5e-7, 1.5e-6, 0.5, 1e-300,
                                4.9e-324, 8796093022207.999, 8796093022208.0, 8796093022208.5,
                                123456789012.3456789, 0.1, 0.7, 1e15, 9.999999e-7};
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns over the exponents that matter for six decimals.
    const std::uint64_t mantissa = random() & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t exponent = 1023 - 40 + random() % 90;
    values.push_back(std::bit_cast<double>((exponent << 52) | mantissa));
    // Exact ties in the seventh decimal: odd multiples of 2^-7 scaled.
    values.push_back(static_cast<double>(random() % 100000) + (2 * (random() % 64) + 1) / 128.0);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                     1e6);
  }
  for (const double value : values) {
    ASSERT_EQ(formatRealCell(value), printfCell(value)) << std::hexfloat << value;
    ASSERT_EQ(formatRealCell(-value), printfCell(-value)) << std::hexfloat << -value;
  }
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

// Each text in each table format: mgx keeps the leading blanks KYRAL
// writes, the tables for data tools drop them; nothing that would split a
// cell or a row, or make a reader reject the table, is left in a cell; CSV
// quotes a field that holds its separator or its quote.
TEST(FormatTextCell, EachFormatKeepsItsCellsAndRowsWhole) {
  struct Case {
    std::string value;
    std::string mgx;
    std::string csv;
    std::string tsv;
  };
  const std::vector<Case> cases = {
      {" CLOSED SHELL   ", " CLOSED SHELL", "CLOSED SHELL", "CLOSED SHELL"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"a\tb\rc", "a b c", "a\tb c", "a b c"},
      {std::string("a\0b", 3), "a b", "a b", "a b"},
      {std::string("ab\0\t", 4), "ab", "ab \t", "ab"},
      {"ab\t", "ab", "ab\t", "ab"},
      // A file name with a line end keeps its row on one line.
      {"runs/a\nb.aux", "runs/a b.aux", "runs/a b.aux", "runs/a b.aux"},
      {"a.aux\r\n", "a.aux", "a.aux", "a.aux"},
      // A tab is an ordinary character in CSV, not a blank.
      {"\n\t x", "   x", "\t x", "x"},
      // Commas and quotes: in CSV the field is quoted, its quotes doubled.
      {"2,2-dimethylpropane", "2,2-dimethylpropane", "\"2,2-dimethylpropane\"",
       "2,2-dimethylpropane"},
      {" 1 TRIPLET A\"", " 1 TRIPLET A\"", "\"1 TRIPLET A\"\"\"", "1 TRIPLET A\""},
      {"\"", "\"", "\"\"\"\"", "\""},
      {"x, \"y\"\n", "x, \"y\"", "\"x, \"\"y\"\"\"", "x, \"y\""},
      {"it's; fine", "it's; fine", "it's; fine", "it's; fine"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatTextCell(c.value, TableFormat::Mgx), c.mgx) << c.value;
    EXPECT_EQ(formatTextCell(c.value, TableFormat::Csv), c.csv) << c.value;
    EXPECT_EQ(formatTextCell(c.value, TableFormat::Tsv), c.tsv) << c.value;
  }
  const std::string long120(120, 'x');
  for (const TableFormat format : {TableFormat::Mgx, TableFormat::Csv, TableFormat::Tsv}) {
    EXPECT_EQ(formatTextCell(long120, format), long120);  // never cut
  }
}

// A table for data tools is UTF-8: a text that is, is copied; one that is
// not is read as Windows-1252, as KYRAL on Windows writes titles. An mgx
// table keeps the bytes as they stand.
TEST(FormatTextCell, DataToolsGetUtf8) {
  struct Case {
    std::string text;
    std::string dataTools;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"\xCE\xA9mega_\xC3\xA9", "\xCE\xA9mega_\xC3\xA9"},     // UTF-8 already
      {"caf\xE9", "caf\xC3\xA9"},                               // Latin-1 e acute
      {"\x80 5", "\xE2\x82\xAC 5"},                            // the euro sign
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},  // curly quotes
      {"\x81", "\xC2\x81"},                                    // unassigned: its control
      {"cut \xE6\xB0", "cut \xC3\xA6\xC2\xB0"},                // a cut-off UTF-8 character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatTextCell(c.text, TableFormat::Csv), c.dataTools) << c.text;
    EXPECT_EQ(formatTextCell(c.text, TableFormat::Tsv), c.dataTools) << c.text;
    EXPECT_EQ(formatTextCell(c.text, TableFormat::Mgx), c.text) << c.text;
  }
}

}  // namespace
}  // namespace tabrix
