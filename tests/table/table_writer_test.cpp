/*
 * Drives a TableWriter through put() alone and compares the text that reaches its sink with the
 * expected table. A row is opened by a "start" call, filled by one call per cell and closed by
 * "stop". The first row also supplies the two header lines, names and then units. The tests call
 * flush() before they look at the sink's text, since rows may still be held in the writer until
 * then.
 */
#include "table/table_writer.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

// Puts the kind first, whereas put() takes it last, and fills the value arguments a test doesn't
// care about.
void cell(TableWriter& w, std::string_view kind, std::string_view name, std::string_view unit,
          double real = 0.0, std::int64_t integer = 0, std::string_view text = "dummy") {
  w.put(name, unit, real, integer, text, kind);
}

void start(TableWriter& w) { w.put("dummy", "null", 0.0, 0, "dummy", "start"); }
void stop(TableWriter& w) { w.put("dummy", "null", 0.0, 0, "dummy", "stop"); }

TEST(TableWriter, WorkedExample) {
  StringSink sink;
  TableWriter w(sink);
  for (int row = 1; row <= 2; ++row) {
    start(w);
    cell(w, "int", "NUM", "-", 0.0, row);
    cell(w, "text", "NAME", "-", 0.0, 0, "Ethanol   ");
    cell(w, "real", "HEAT OF FORMATION", "Kcal/mol", -56.2134567);
    cell(w, "real", "HOMO LUMO GAP   ", "eV  ", 11.65);
    cell(w, "real", "PKA VALUE", "-", 15.0);
    stop(w);
  }
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(sink.text,
            "NUM\tNAME\tHEAT OF FORMATION\tHOMO LUMO GAP\tPKA VALUE\r\n"
            "-\t-\tKcal/mol\teV\t-\r\n"
            "1\tEthanol\t-56.213457\t11.65\t15.\r\n"
            "2\tEthanol\t-56.213457\t11.65\t15.\r\n");
  // Only the data rows count, not the two header lines.
  EXPECT_EQ(w.rowCount(), 2);
}

TEST(TableWriter, EmptyTextCellsKeepTheirColumns) {
  StringSink sink;
  TableWriter w(sink);
  start(w);
  cell(w, "text", "A", "-", 0.0, 0, "   ");
  cell(w, "text", "B", "-", 0.0, 0, " x");
  cell(w, "text", "C", "-", 0.0, 0, "");
  stop(w);
  w.flush();
  // The data line is an empty cell, a tab, " x", a tab and another empty cell; the leading blank
  // survives.
  EXPECT_EQ(sink.text, "A\tB\tC\r\n-\t-\t-\r\n\t x\t\r\n");
}

TEST(TableWriter, RowsWithoutCellsAndKindWords) {
  StringSink sink;
  TableWriter w(sink);
  w.put("X", "-", 1.0, 1, "x", "start  ");  // kinds ignore trailing blanks
  w.put("X", "-", 1.0, 1, "x", "stop ");
  start(w);
  cell(w, "Real", "X", "-", 1.0);  // not a kind word: no cell
  stop(w);
  w.flush();
  // Four line ends: empty name and unit lines, then one empty line for each of the two rows.
  EXPECT_EQ(sink.text, "\r\n\r\n\r\n\r\n");
}

TEST(TableWriter, OnlyTheFirstRowMakesTheHeader) {
  StringSink sink;
  TableWriter w(sink);
  start(w);
  cell(w, "int", "N", "-", 0.0, 1);
  stop(w);
  start(w);
  cell(w, "int", "OTHER", "u", 0.0, 2);
  cell(w, "int", "MORE", "u", 0.0, 3);
  stop(w);
  w.flush();
  EXPECT_EQ(sink.text, "N\r\n-\r\n1\r\n2\t3\r\n");
}

TEST(TableWriter, LongLinesAreNeverCut) {
  StringSink sink;
  TableWriter w(sink);
  start(w);
  const std::string text(150, 'x');
  for (int i = 0; i < 10; ++i) cell(w, "text", "TITLE", "-", 0.0, 0, text);
  stop(w);
  w.flush();
  // Searching back from size - 3 skips the line end that closes the text, which begins at size -
  // 2, and finds the one before the data line.
  const std::string dataLine = sink.text.substr(sink.text.rfind("\r\n", sink.text.size() - 3) + 2);
  // Ten cells of 150 characters, nine tabs between them and the closing "\r\n" make 1511.
  EXPECT_EQ(dataLine.size(), 10 * 150 + 9 + 2);
}

class FailingSink : public TableSink {
 public:
  bool write(std::string_view) override { return false; }
};

TEST(TableWriter, AFailedWriteIsReported) {
  FailingSink sink;
  TableWriter w(sink);
  start(w);
  stop(w);
  EXPECT_FALSE(w.failed());  // nothing handed over yet
  EXPECT_FALSE(w.flush());
  EXPECT_TRUE(w.failed());
}

}  // namespace
}  // namespace tabrix
