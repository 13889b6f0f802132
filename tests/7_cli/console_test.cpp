#include "cli/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "cli/table_name.h"

namespace tabrix {
namespace {

TEST(ConsoleLayout, EveryLineStartsWithTwoBlanksAndFitsIn80Columns) {
  EXPECT_EQ(consoleLayout(" AUX file 'x.aux' does not exist"),
            (std::vector<std::string>{"  AUX file 'x.aux' does not exist"}));
  EXPECT_EQ(consoleLayout(messages::kUsageLines[3]),
            (std::vector<std::string>{
                "  Edit this file to define the table to be created. Tabrix will read that file",
                "  automatically."}));
  const std::string exactly80 = " " + std::string(78, 'x');
  EXPECT_EQ(consoleLayout(exactly80), (std::vector<std::string>{" " + exactly80}));
}

TEST(ConsoleLayout, LongFileNamesAreNeverSplit) {
  const std::string name(100, 'n');
  const std::vector<std::string> lines =
      consoleLayout(" AUX file '" + name + "' exists, but is not available for reading");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  AUX file",
                       "  '" + name + "'",
                       "  exists, but is not available for reading"}));
}

TEST(TableFileName, DropsTheLastFourCharacters) {
  EXPECT_EQ(tableFileName("benzene.aux"), "benzene.mgx");
  EXPECT_EQ(tableFileName("run1.out"), "run1.mgx");
  EXPECT_EQ(tableFileName("abcd"), ".mgx");
  EXPECT_EQ(tableFileName("ab"), ".mgx");
  EXPECT_EQ(tableFileName("dir.d/x.aux"), "dir.d/x.mgx");
  // Characters, not bytes: UTF-8 characters of two, three and four bytes.
  EXPECT_EQ(tableFileName("\xCE\xA9mega_\xC3\xA9.aux"), "\xCE\xA9mega_\xC3\xA9.mgx");
  EXPECT_EQ(tableFileName("run.\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), "run.mgx");
  EXPECT_EQ(tableFileName("r\xC3\xA9sum\xC3\xA9"), "r\xC3\xA9.mgx");
  // Bytes that are no UTF-8 character count one each.
  EXPECT_EQ(tableFileName("ab\xE9\x80xyz"), "ab\xE9.mgx");
  EXPECT_EQ(tableFileName("abc\x80\x80"), "a.mgx");
}

}  // namespace
}  // namespace tabrix
