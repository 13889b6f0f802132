// --help names what the build reads, in a paragraph wrapped as the
// options' lines are.
#include "cli/help_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

// The paragraph on the inputs: the lines after the usage lines, before
// "Options:".
std::vector<std::string> inputLines(std::string_view forms, bool archives) {
  std::vector<std::string> lines = helpLines("Tabrix", forms, archives);
  const auto first = std::ranges::find_if(lines, [](const std::string& line) {
    return line.starts_with("Each FILE");
  });
  const auto options = std::ranges::find(lines, "Options:");
  return {first, options};
}

TEST(HelpText, NamesWhatTheBuildReads) {
  struct Case {
    std::string_view forms;
    bool archives;
    std::string start;  // the paragraph's words up to "; '-' reads"
  };
  const std::vector<Case> cases = {
      {"gzip, bzip2, xz, zstd", true,
       "Each FILE is an aux file, plain or compressed (gzip, bzip2, xz, zstd), or a tar or zip "
       "archive of them"},
      {"gzip", false, "Each FILE is an aux file, plain or compressed (gzip)"},
      {"", true, "Each FILE is an aux file, or a tar or zip archive of them"},
      {"", false, "Each FILE is an aux file"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& line : inputLines(c.forms, c.archives)) {
      EXPECT_LE(line.size(), 78u) << line;
      if (words.empty()) {
        words = line;
      } else {
        EXPECT_TRUE(line.starts_with("  ")) << line;
        words.append(" ").append(line, 2);
      }
    }
    EXPECT_EQ(words.substr(0, words.find("; '-' reads")), c.start);
  }
}

// The Windows build, whose shells pass patterns on, says that it expands
// them; the others do not.
TEST(HelpText, SaysWhereTheProgramExpandsPatterns) {
  const auto says = [](bool expands) {
    std::string text;
    // The words of the lines, without the breaks and indents of the wrapping.
    for (const std::string& line : helpLines("Tabrix", "gzip", true, expands)) {
      text.append(" ").append(line, line.find_first_not_of(' '));
    }
    return text.find("is a pattern, expanded as a POSIX shell would") != std::string::npos;
  };
  EXPECT_TRUE(says(true));
  EXPECT_FALSE(says(false));
}

TEST(HelpText, WrapsWordsToTheWidthWithAnIndentAfterTheFirstLine) {
  EXPECT_EQ(wrapParagraph("aaa bbb ccc", 7), (std::vector<std::string>{"aaa bbb", "  ccc"}));
  EXPECT_EQ(wrapParagraph("aaa bbb ccc", 6), (std::vector<std::string>{"aaa", "  bbb", "  ccc"}));
  EXPECT_EQ(wrapParagraph("a-very-long-word b", 5),
            (std::vector<std::string>{"a-very-long-word", "  b"}));
  EXPECT_EQ(wrapParagraph("", 5), std::vector<std::string>{});
}

}  // namespace
}  // namespace tabrix
