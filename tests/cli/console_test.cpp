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
  const std::string blankAt80 = std::string(80, 'x') + " y";
  EXPECT_EQ(consoleLayout(blankAt80), (std::vector<std::string>{std::string(80, 'x'), "  y"}));
  // A character of several bytes takes one column.
  std::string omegas;
  for (int i = 0; i < 78; ++i) omegas += "\xCE\xA9";
  EXPECT_EQ(consoleLayout(omegas + " y"), (std::vector<std::string>{omegas + " y"}));
  EXPECT_EQ(consoleLayout(omegas + " yz"), (std::vector<std::string>{omegas, "  yz"}));
}

TEST(ConsoleLayout, LongFileNamesAreNeverSplit) {
  const std::string name(100, 'n');
  const std::vector<std::string> lines =
      consoleLayout("Tabrix: AUX file '" + name + "' exists, but is not available for reading");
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

// What a terminal would take for a command is shown as an octal escape;
// every character it shows as a character is left as it is.
TEST(EscapedText, ShowsWhatATerminalWouldActOnAsOctalEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name.aux", "plain name.aux"},
      {"\x1b]0;PWNED\a\x1b[2J.aux", "\\033]0;PWNED\\007\\033[2J.aux"},
      {"line\nfeed\tand\rreturn", "line\\012feed\\011and\\015return"},
      {std::string("nul\0byte", 8), "nul\\000byte"},
      {"delete\x7f", "delete\\177"},
      // UTF-8 stays: Greek, accents, a CJK character, an emoji.
      {"\xCE\xA9mega_\xC3\xA9 \xE6\xB0\xB4 \xF0\x9F\x92\xA7",
       "\xCE\xA9mega_\xC3\xA9 \xE6\xB0\xB4 \xF0\x9F\x92\xA7"},
      // C1 controls as UTF-8 (CSI is U+009B) and as single bytes.
      {"\xC2\x9B" "2J", "\\302\\2332J"},
      {"\x9b" "2J", "\\2332J"},
      // Bytes that are no UTF-8: a Latin-1 name, a cut-off character, an
      // overlong form, a surrogate.
      {"caf\xE9.aux", "caf\\351.aux"},
      {"cut\xE6\xB0", "cut\\346\\260"},
      {"\xC0\xAF", "\\300\\257"},
      {"\xED\xA0\x80", "\\355\\240\\200"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escapedText(text), shown) << shown;
}

}  // namespace
}  // namespace tabrix
