/*
 * Checks the template of the initialization file and the reading of such files into an ordered
 * list of catalogue positions with a problem code. The template tests use the template both as
 * whole text and line by line, which ties its wording to the catalogue's names. The selection
 * tests run small texts from a table and turn the expected names into positions through the
 * catalogue, so no case has to spell out a position number.
 */
#include "driver/initialization_file.h"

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
    const std::string_view l = kTemplateLines[line - 1];
    if (line == 19) {
      EXPECT_EQ(l, "* NO. OF FILLED LEVELS");
    } else {
      // Must come first, and must stop the test: reading l[31] of a shorter view is undefined.
      ASSERT_GE(l.size(), 32u) << line;
      EXPECT_EQ(l[31], '=') << line;  // the "=" stands in position 32
    }
  }
  // Starts as a value other than the expected one, so None afterwards shows that the call has set
  // it.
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
    // Two blanks replace the line's first two characters, because an asterisk in the first
    // position would switch the line off.
    text += kTemplateLines[line - 1].substr(2);
    text += "\n STOP\n";
    SelectionProblem problem = SelectionProblem::None;
    const PropertySelection selection = selectProperties(text, problem);
    ASSERT_EQ(selection.positions.size(), 1u) << line;
    const std::string_view name = PropertyCatalogue::name(selection.positions[0]);
    // The selected name must be the very text that opens the property line; only its own length is
    // compared, since a description follows it.
    EXPECT_EQ(kTemplateLines[line - 1].substr(2, name.size()), name) << line;
  }
}

struct SelectionCase {
  std::string name;
  std::string text;
  std::vector<std::string_view> selected;
  SelectionProblem problem;
};

TEST(SelectProperties, ReadsTheLinesBetweenStartAndStop) {
  // The limit is tested from both sides: after 116 characters NAME fills positions 117 to 120 and
  // is found, while NUM after 118 ends in 121 and is not.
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
    // Repeats are kept and the order stays, so the comparison also covers sequence and duplicates.
    for (const std::string_view name : c.selected) expected.push_back(positionOf(name));
    EXPECT_EQ(selection.positions, expected) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(SelectProperties, HasNoLimitOnTheNumberOfSelectingLines) {
  std::string text = " START\n";
  // The same name is used throughout, so merging repeats would fail here as surely as a fixed
  // limit would.
  for (int i = 0; i < 500; ++i) text += "  NUM\n";
  text += " STOP\n";
  SelectionProblem problem = SelectionProblem::None;
  EXPECT_EQ(selectProperties(text, problem).positions.size(), 500u);
}

}  // namespace
}  // namespace tabrix
