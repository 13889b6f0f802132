/*
 * Runs TableWriter through rows of cells and compares what reaches its sink. The tests that
 * compare text call flush first, because the writer may hold text back until then. Sinks that mark
 * cells or refuse writes show which calls the writer makes and how it passes on a failure.
 */
#include "table/table_writer.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

TEST(TableWriter, WorkedExample) {
  StringSink sink;
  TableWriter w(sink);
  for (int row = 1; row <= 2; ++row) {
    w.beginRow();
    w.addInteger(row);
    w.addText("Ethanol   ");
    // Reals are rounded to six decimals, giving -56.213457 here. Trailing zeros go but the decimal
    // point stays, so 15.0 below ends in a bare point.
    w.addReal(-56.2134567);
    w.addReal(11.65);
    w.addReal(15.0);
    w.endRow();
  }
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(sink.text,
            "1\tEthanol\t-56.213457\t11.65\t15.\r\n"
            "2\tEthanol\t-56.213457\t11.65\t15.\r\n");
  EXPECT_EQ(w.rowCount(), 2);
}

TEST(TableWriter, EmptyTextCellsKeepTheirColumns) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  // Trailing blanks are dropped and leading ones kept, so this cell ends up empty while the next
  // keeps its space. Two tabs still separate the three cells.
  w.addText("   ");
  w.addText(" x");
  w.addText("");
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "\t x\t\r\n");
}

TEST(TableWriter, RowsWithoutCells) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  w.endRow();
  w.beginRow();
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "\r\n\r\n");
}

TEST(TableWriter, LongLinesAreNeverCut) {
  StringSink sink;
  TableWriter w(sink);
  w.beginRow();
  const std::string text(150, 'x');
  for (int i = 0; i < 10; ++i) w.addText(text);
  w.endRow();
  w.flush();
  // Ten texts of 150, nine tabs between them and the CRLF make 1511 characters.
  EXPECT_EQ(sink.text.size(), 10 * 150 + 9 + 2);
}

// A sink that writes each molecule number it is left as <number>, and each
// status as <S row text>, where the pipeline's sink writes marks that it
// completes later.
class MarkingSink : public StringSink {
 public:
  bool writeMoleculeNumber(std::int64_t number) override {
    text.append("<").append(std::to_string(number)).append(">");
    return true;
  }
  bool writeJobStatus(std::string_view status, std::int64_t row) override {
    text.append("<S").append(std::to_string(row)).append(" ").append(status).append(">");
    return true;
  }
};

TEST(TableWriter, LeavesMoleculeNumbersAndStatusesToTheSinkWhereverTheyStand) {
  MarkingSink sink;
  TableWriter w(sink, {.cellsToSink = true});
  w.beginRow();
  // The marks go straight into the sink's text, so they land in the right place only if the writer
  // hands over its earlier text and tabs first.
  w.addMoleculeNumber(1);
  w.addText("Propanal");
  w.addMoleculeNumber(1);
  w.endRow();
  w.beginRow();
  w.addText("Allene");
  w.addMoleculeNumber(2);
  w.addJobStatus("cut off", 2);
  w.addReal(1.5);
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "<1>\tPropanal\t<1>\r\nAllene\t<2>\t<S2 cut off>\t1.5\r\n");
}

TEST(TableWriter, WritesAStatusItselfUnlessItLeavesCellsToTheSink) {
  MarkingSink sink;
  // cellsToSink keeps its default, so a call to the sink's overrides would show up as <7> or <S1
  // cut off>.
  TableWriter w(sink, {.format = TableFormat::Csv});
  w.beginRow();
  w.addMoleculeNumber(7);
  w.addJobStatus("cut off", 1);
  w.endRow();
  w.flush();
  EXPECT_EQ(sink.text, "7,cut off\n");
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
  // Even a row without cells leaves a line end to write, so flush reaches the sink and gets its
  // false.
  EXPECT_FALSE(w.flush());
  EXPECT_TRUE(w.failed());
}

}  // namespace
}  // namespace tabrix
