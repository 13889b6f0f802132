/*
 * Checks how the text of an initialization file becomes an ordered list of property positions. The
 * template is tested first, as a whole and line by line, then the rules for START, STOP and
 * matching names through selectProperties. The last tests mostly drive SelectionReader directly:
 * feed takes the pieces, finish closes the input, and only then are the problem, the selection and
 * the lines that selected nothing read. Expected positions come from positionOf, so the tests
 * don't depend on the numbers themselves.
 */
#include "cli/initialization_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/catalogue_position.h"

#include "support/run_program.h"

namespace tabrix {
namespace {

using testing::positionOf;

TEST(Template, IsTheCommentedFileWithNameAndCommentSwitchedOn) {
  const std::string text = templateFileText();
  EXPECT_EQ(text, testing::readFile(std::string(TABRIX_TEST_DATA) + "/template.ini"));
  for (std::size_t line = 8; line <= 38; ++line) {
    const std::string_view l = templateLines()[line - 1];
    if (line == 19) {
      EXPECT_EQ(l, "* NO. OF FILLED LEVELS");
    } else {
      ASSERT_GE(l.size(), 32u) << line;
      EXPECT_EQ(l[31], '=') << line;  // the "=" stands in position 32
    }
  }
  // Starts as a problem so that the check below passes only if the call itself sets None.
  SelectionProblem problem = SelectionProblem::NoStartLine;
  const PropertySelection selection = selectProperties(text, problem);
  EXPECT_EQ(problem, SelectionProblem::None);
  EXPECT_EQ(selection.positions,
            (std::vector<std::size_t>{positionOf("NAME"), positionOf("COMMENT")}));
}

TEST(Template, EachPropertyLineSelectsItsOwnProperty) {
  for (std::size_t line = 8; line <= 38; ++line) {
    std::string text = " START\n";
    text += "  ";
    // Replaces the first two characters, where a switched-off line has its asterisk, by blanks, so
    // that the line selects whatever its switch in the template was.
    text += templateLines()[line - 1].substr(2);
    text += "\n STOP\n";
    SelectionProblem problem = SelectionProblem::None;
    const PropertySelection selection = selectProperties(text, problem);
    ASSERT_EQ(selection.positions.size(), 1u) << line;
    const std::string_view name = propertyAt(selection.positions[0]).name;
    // The name found must also be the one the line begins with, not another name that its
    // description mentions.
    EXPECT_EQ(templateLines()[line - 1].substr(2, name.size()), name) << line;
  }
}

struct SelectionCase {
  std::string name;
  std::string text;
  std::vector<std::string_view> selected;
  SelectionProblem problem;
};

// A line that holds STOP ends the list before it is searched for a name, so a NUM on the same line
// is not selected. When STOP is missing, the lines read so far still give their selection along
// with the problem.
TEST(SelectProperties, ReadsTheLinesBetweenStartAndStop) {
  // NUM would end at 121, one past the limit of 120, while the 116 characters before NAME let it
  // end at 120 exactly.
  const std::string longPrefix(118, 'x');  // NUM would stand in 119 to 121
  const std::vector<SelectionCase> cases = {
      {"lower-case start does not open the list",
       " remove the asterisk at the start of the line\n  DIPOLE\n START\n  NUM\n STOP\n", {"NUM"},
       SelectionProblem::None},
      {"STOP inside a description ends the list",
       " START\n  NUM  = do not STOP here\n  NAME\n STOP\n", {}, SelectionProblem::None},
      {"STOP on a switched-off line ends the list", " START\n* NUM STOP\n  NAME\n STOP\n", {},
       SelectionProblem::None},
      {"a blank then an asterisk does not switch a line off", " START\n * DIPOLE\n STOP\n",
       {"DIPOLE"}, SelectionProblem::None},
      {"the gap line selects the gap", " START\n  HOMO LUMO GAP = LUMO - HOMO\n STOP\n",
       {"HOMO LUMO GAP"}, SelectionProblem::None},
      {"HOMO and LUMO: the lower position wins", " START\n  LUMO and HOMO\n STOP\n", {"HOMO"},
       SelectionProblem::None},
      {"the longest name wins", " START\n  HEAT OF FORMATION (KJ/mol) NUM\n STOP\n",
       {"HEAT OF FORMATION (KJ/mol)"}, SelectionProblem::None},
      {"names are case-sensitive", " START\n  dipole\n  Homo\n STOP\n", {},
       SelectionProblem::None},
      {"a name past position 120 is not found",
       " START\n" + longPrefix + "NUM\n" + std::string(116, 'x') + "NAME\n STOP\n", {"NAME"},
       SelectionProblem::None},
      {"order and repeats follow the file", " START\n  DIPOLE\n  NUM\n  DIPOLE\n STOP\n",
       {"DIPOLE", "NUM", "DIPOLE"}, SelectionProblem::None},
      {"lines after STOP are ignored", " START\n STOP\n  NUM\n", {}, SelectionProblem::None},
      {"CR LF line ends", " START\r\n  <S^2>\r\n STOP\r\n", {"<S^2>"}, SelectionProblem::None},
      {"no START line", "  NUM\n STOP\n", {}, SelectionProblem::NoStartLine},
      {"no STOP line", " START\n  NUM\n", {"NUM"}, SelectionProblem::NoStopLine},
      {"empty file", "", {}, SelectionProblem::NoStartLine},
  };
  for (const SelectionCase& c : cases) {
    SelectionProblem problem = SelectionProblem::None;
    const PropertySelection selection = selectProperties(c.text, problem);
    std::vector<std::size_t> expected;
    for (const std::string_view name : c.selected) expected.push_back(positionOf(name));
    EXPECT_EQ(selection.positions, expected) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(SelectProperties, HasNoLimitOnTheNumberOfSelectingLines) {
  std::string text = " START\n";
  for (int i = 0; i < 500; ++i) text += "  NUM\n";
  text += " STOP\n";
  SelectionProblem problem = SelectionProblem::None;
  EXPECT_EQ(selectProperties(text, problem).positions.size(), 500u);
}

// The reader holds at most the first 120 characters of a line, whatever the
// pieces the file arrives in: the selection is the same for pieces of one
// byte, of a few bytes and for the whole text at once.
TEST(SelectionReader, GivesTheSameSelectionForPiecesOfAnySize) {
  const std::string longLine(1 << 20, 'x');
  const std::string text = templateFileText() + longLine + "\r\n";
  std::string edited = text;
  // The insertion has to come first, because it looks for the asterisk that the next statement
  // removes. The inserted DIPOLE line has no asterisk, so the second search still finds the
  // template's own line. Both lines then select DIPOLE, which is why it is expected twice below.
  edited.insert(edited.find("* DIPOLE") + 0, longLine + " HOMO\r\n  DIPOLE\r\n");
  edited.replace(edited.find("* DIPOLE"), 1, " ");
  for (const std::string& file : {text, edited}) {
    SelectionProblem whole = SelectionProblem::None;
    const PropertySelection expected = selectProperties(file, whole);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SelectionReader reader;
      // feed returns false when the reader wants no more, which ends the loop early; substr
      // shortens the last piece to what is left.
      for (std::size_t at = 0; at < file.size() && reader.feed(file.substr(at, piece)); at += piece) {
      }
      reader.finish();
      EXPECT_EQ(reader.problem(), whole) << piece;
      EXPECT_EQ(reader.selection().positions, expected.positions) << piece;
    }
  }
  SelectionProblem problem = SelectionProblem::None;
  // The long line before DIPOLE holds HOMO past position 120: not seen.
  EXPECT_EQ(selectProperties(edited, problem).positions,
            (std::vector<std::size_t>{positionOf("NAME"), positionOf("COMMENT"),
                                      positionOf("DIPOLE"), positionOf("DIPOLE")}));
}

TEST(SelectionReader, ANulByteBeforeTheEndOfTheListIsNotText) {
  SelectionProblem problem = SelectionProblem::None;
  // The length is passed because a string built from the bare literal would end at the NUL byte.
  selectProperties(std::string(" START\n  NAME\0\n STOP\n", 20), problem);
  EXPECT_EQ(problem, SelectionProblem::NotText);
  // Without a START line the NUL bytes still decide the outcome: NotText is reported, not
  // NoStartLine.
  selectProperties(std::string(1000, '\0'), problem);
  EXPECT_EQ(problem, SelectionProblem::NotText);
  // After the STOP line nothing is read.
  const PropertySelection selection =
      selectProperties(std::string(" START\n  NAME\n STOP\n\0\0", 22), problem);
  EXPECT_EQ(problem, SelectionProblem::None);
  EXPECT_EQ(selection.positions, (std::vector<std::size_t>{positionOf("NAME")}));
}

// DIPOL and the ten typo lines make the count of 11; the line after STOP adds nothing. The count
// covers them all, while the list of kept lines stops at its limit.
TEST(SelectionReader, KeepsTheLinesThatSelectNothing) {
  std::string text = " START\n  NAME\n  DIPOL\n\n   \n* NOTHING\n";
  for (int i = 0; i < 10; ++i) text += "  typo " + std::to_string(i) + "\n";
  text += " STOP\n  after\n";
  SelectionReader reader;
  reader.feed(text);
  reader.finish();
  ASSERT_EQ(reader.problem(), SelectionProblem::None);
  // Blank lines and lines switched off are not typing errors.
  EXPECT_EQ(reader.unselectingLineCount(), 11u);
  // An assertion that ends the test, since the checks below index the list.
  ASSERT_EQ(reader.unselectingLines().size(), SelectionReader::kUnselectingLinesKept);
  EXPECT_EQ(reader.unselectingLines()[0].lineNumber, 3u);
  EXPECT_EQ(reader.unselectingLines()[0].text, "  DIPOL");
  EXPECT_EQ(reader.unselectingLines()[1].lineNumber, 7u);
  EXPECT_EQ(reader.unselectingLines()[1].text, "  typo 0");
}

}  // namespace
}  // namespace tabrix
