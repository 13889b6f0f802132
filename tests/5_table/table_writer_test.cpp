/*
 * Checks the exact text that TableWriter hands to a sink: two header lines taken from the first
 * row's names and units, then one line per row, with tabs between cells and CR LF at the ends.
 * Cells are added between beginRow and endRow, and flush comes before the sink is looked at. A
 * sink that refuses its data shows how failure is reported.
 */
#include "table/table_writer.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

// Trailing blanks go from names, units and texts; reals are rounded to six decimals and lose
// trailing zeros but keep the point, so 15.0 becomes "15.". The row count leaves out the header
// lines.
TEST(TableWriter, WorkedExample) {
  StringSink sink;
  TableWriter w(sink);
  for (int row = 1; row <= 2; ++row) {
    w.beginRow();
    w.addInteger("NUM", "-", row);
    w.addText("NAME", "-", "Ethanol   ");
    w.addReal("HEAT OF FORMATION", "Kcal/mol", -56.2134567);
    w.addReal("HOMO LUMO GAP   ", "eV  ", 11.65);
    w.addReal("PKA VALUE", "-", 15.0);
    w.endRow();
  }
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(sink.text,
            "NUM\tNAME\tHEAT OF FORMATION\tHOMO LUMO GAP\tPKA VALUE\r\n"
            "-\t-\tKcal/mol\teV\t-\r\n"
            "1\tEthanol\t-56.213457\t11.65\t15.\r\n"
            "2\tEthanol\t-56.213457\t11.65\t15.\r\n");
  EXPECT_EQ(w.rowCount(), 2);
}

TEST(TableWriter, EmptyTextCellsKeepTheirColumns) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  w.addText("A", "-", "   ");
  w.addText("B", "-", " x");
  w.addText("C", "-", "");
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "A\tB\tC\r\n-\t-\t-\r\n\t x\t\r\n");
}

TEST(TableWriter, RowsWithoutCells) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  w.endRow();
  w.beginRow();
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "\r\n\r\n\r\n\r\n");
}

TEST(TableWriter, OnlyTheFirstRowMakesTheHeader) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  w.addInteger("N", "-", 1);
  w.endRow();
  w.beginRow();
  w.addInteger("OTHER", "u", 2);
  w.addInteger("MORE", "u", 3);
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "N\r\n-\r\n1\r\n2\t3\r\n");
}

TEST(TableWriter, LongLinesAreNeverCut) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  const std::string text(150, 'x');
  for (int i = 0; i < 10; ++i) w.addText("TITLE", "-", text);
  w.endRow();
  w.flush();
  // The search starts one character before the final CR LF, so it finds the line end before the
  // last line; adding 2 steps over it.
  const std::string dataLine = sink.text.substr(sink.text.rfind("\r\n", sink.text.size() - 3) + 2);
  // Ten texts, nine tabs and the CR LF: 1511 characters.
  EXPECT_EQ(dataLine.size(), 10 * 150 + 9 + 2);
}

class FailingSink : public TableSink {
 public:
  bool write(std::string_view) override { return false; }
};

TEST(TableWriter, AFailedWriteIsReported) {
  FailingSink sink;
  TableWriter w(sink);
  w.beginRow();
  w.endRow();
  EXPECT_FALSE(w.failed());  // nothing handed over yet
  EXPECT_FALSE(w.flush());
  EXPECT_TRUE(w.failed());
}

}  // namespace
}  // namespace tabrix
