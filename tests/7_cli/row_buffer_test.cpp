#include "cli/row_buffer.h"

#include <string>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

// Rows of the form "<number>\t<text>\r\n", as a writer that leaves the
// numbers to the buffer writes them.
void addRow(RowBuffer& rows, std::int64_t number, const std::string& text) {
  ASSERT_TRUE(rows.writeMoleculeNumber(number));
  ASSERT_TRUE(rows.write("\t" + text + "\r\n"));
}

std::string replayed(RowBuffer& rows, std::int64_t base) {
  StringSink sink;
  EXPECT_TRUE(rows.replay(sink, base));
  return sink.text;
}

TEST(RowBuffer, NumbersTheRowsOnReplayInMemoryAndSpilled) {
  // A limit of a few bytes spills nearly every row.
  for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{8}}) {
    RowBuffer rows(limit);
    addRow(rows, 1, "first");
    addRow(rows, 2, "second");
    addRow(rows, 3, "third");
    EXPECT_EQ(replayed(rows, 0), "1\tfirst\r\n2\tsecond\r\n3\tthird\r\n") << limit;
    EXPECT_EQ(replayed(rows, 997), "998\tfirst\r\n999\tsecond\r\n1000\tthird\r\n") << limit;
  }
}

TEST(RowBuffer, TakesBackTheRowsAfterAMark) {
  for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{8}}) {
    RowBuffer rows(limit);
    addRow(rows, 1, "kept");
    const std::uint64_t mark = rows.size();
    addRow(rows, 2, "a failed member's row, long enough to spill");
    addRow(rows, 3, "and another");
    rows.truncate(mark);
    addRow(rows, 2, "next");
    EXPECT_EQ(replayed(rows, 10), "11\tkept\r\n12\tnext\r\n") << limit;
  }
}

TEST(RowBuffer, AMarkSplitBetweenTwoPiecesReadBackIsWhole) {
  // Read back in pieces of 64 KiB: rows of every length put a mark across
  // a piece's end somewhere.
  RowBuffer rows(16);
  std::string expected;
  for (int i = 1; i <= 3000; ++i) {
    const std::string text(static_cast<std::size_t>(i % 97), 'x');
    addRow(rows, i, text);
    expected += std::to_string(i + 123456) + "\t" + text + "\r\n";
  }
  EXPECT_TRUE(replayed(rows, 123456) == expected);
}

TEST(RowBuffer, RowsWithoutNumbersAreCopiedAsTheyAre) {
  RowBuffer rows(4);
  ASSERT_TRUE(rows.write("a\tb\r\n"));
  ASSERT_TRUE(rows.write("c\td\r\n"));
  EXPECT_EQ(replayed(rows, 50), "a\tb\r\nc\td\r\n");
}

}  // namespace
}  // namespace tabrix
