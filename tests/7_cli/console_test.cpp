/*
 * Checks how consoleLayout indents a message and breaks it into lines of at most 80 columns, with
 * a word too long for that as the exception.
 */
#include "cli/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/messages.h"

namespace tabrix {
namespace {

TEST(ConsoleLayout, EveryLineStartsWithTwoBlanksAndFitsIn80Columns) {
  EXPECT_EQ(consoleLayout(" AUX file 'x.aux' does not exist"),
            (std::vector<std::string>{"  AUX file 'x.aux' does not exist"}));
  EXPECT_EQ(consoleLayout(messages::kUsageLines[3]),
            (std::vector<std::string>{
                "  Edit this file to define the table to be created. Tabrix will read that file",
                "  automatically."}));
  // These 79 characters gain one blank and fill the 80 columns exactly, so no break may come.
  const std::string exactly80 = " " + std::string(78, 'x');
  EXPECT_EQ(consoleLayout(exactly80), (std::vector<std::string>{" " + exactly80}));
}

// With its quotes the name takes 102 characters, so it gets a line of its own that runs past
// column 80.
TEST(ConsoleLayout, LongFileNamesAreNeverSplit) {
  const std::string name(100, 'n');
  const std::vector<std::string> lines =
      consoleLayout(" AUX file '" + name + "' exists, but is not available for reading");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  AUX file",
                       "  '" + name + "'",
                       "  exists, but is not available for reading"}));
}

}  // namespace
}  // namespace tabrix
