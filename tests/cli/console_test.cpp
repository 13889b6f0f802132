/*
 * Checks how console messages are broken into lines of at most 80 columns where the words allow
 * it. consoleLayout turns one message into its lines; consoleText joins several messages into one
 * text and breaks them in the same way when its flag says the output is a terminal.
 */
#include "cli/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/messages.h"

namespace tabrix {
namespace {

TEST(ConsoleLayout, ALineWiderThan80ColumnsContinuesAfterTwoBlanks) {
  EXPECT_EQ(consoleLayout("Tabrix: AUX file 'x.aux' does not exist"),
            (std::vector<std::string>{"Tabrix: AUX file 'x.aux' does not exist"}));
  EXPECT_EQ(consoleLayout(messages::kUsageLines[4]),
            (std::vector<std::string>{
                "Edit this file to define the table to be created. Tabrix will read that file",
                "  automatically."}));
  const std::string exactly80(80, 'x');
  EXPECT_EQ(consoleLayout(exactly80), (std::vector<std::string>{exactly80}));
  // The blank would stand in column 81, so the line breaks there: that blank is dropped and the
  // continuation brings its own two.
  const std::string blankAt80 = std::string(80, 'x') + " y";
  EXPECT_EQ(consoleLayout(blankAt80), (std::vector<std::string>{std::string(80, 'x'), "  y"}));
  // A character of several bytes takes one column.
  std::string omegas;
  for (int i = 0; i < 78; ++i) omegas += "\xCE\xA9";
  // 78 omegas and two more characters fill exactly 80 columns, though they are 158 bytes; the next
  // check adds one character and forces the break.
  EXPECT_EQ(consoleLayout(omegas + " y"), (std::vector<std::string>{omegas + " y"}));
  EXPECT_EQ(consoleLayout(omegas + " yz"), (std::vector<std::string>{omegas, "  yz"}));
}

TEST(ConsoleLayout, LongFileNamesAreNeverSplit) {
  const std::string name(100, 'n');
  const std::vector<std::string> lines =
      consoleLayout("Tabrix: AUX file '" + name + "' exists, but is not available for reading");
  // The quoted name alone takes 102 columns, so it gets a line of its own and overruns the width.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Tabrix: AUX file",
                       "  '" + name + "'",
                       "  exists, but is not available for reading"}));
}

TEST(ConsoleText, IsBrokenOnlyForATerminal) {
  const std::vector<std::string> lines = {std::string(70, 'a') + " " + std::string(20, 'b'), "c"};
  EXPECT_EQ(consoleText(lines, false), lines[0] + "\nc\n");
  EXPECT_EQ(consoleText(lines, true),
            std::string(70, 'a') + "\n  " + std::string(20, 'b') + "\nc\n");
}

}  // namespace
}  // namespace tabrix
