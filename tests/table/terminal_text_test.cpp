#include "table/terminal_text.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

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
  // A table's tabs and line ends stay, and nothing else does.
  EXPECT_EQ(escapedText("1\tPropanal\x1b[2J\r\n2\tx\x07\r\n", "\t\r\n"),
            "1\tPropanal\\033[2J\r\n2\tx\\007\r\n");
}

}  // namespace
}  // namespace tabrix
