/*
 * Checks how the choice of table columns is read from an initialization file. Text goes through
 * selectProperties at once, or through a SelectionReader in pieces by feed and then finish, after
 * which the selection, the problem and the noted lines are read; readPropertySelection takes a
 * file and adds warnings. A selection is a list of one-based positions in the column table, and
 * positionOf supplies them from names, so the expectations need no position numbers. The template
 * and the column list are checked against the same table.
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
  // The stored file pins the generated text as a whole; a change to the template needs the same
  // change there.
  EXPECT_EQ(text, testing::readFile(std::string(TABRIX_TEST_DATA) + "/template.ini"));
  for (std::size_t line = 8; line <= 38; ++line) {
    const std::string_view l = templateLines()[line - 1];
    if (line == 19) {
      EXPECT_EQ(l, "* NO. OF FILLED LEVELS");
    } else {
      // The length is asserted first because indexing a string_view does not check its range.
      ASSERT_GE(l.size(), 32u) << line;
      EXPECT_EQ(l[31], '=') << line;  // the "=" stands in position 32
    }
  }
  // The variable starts with a problem so that None afterwards shows that the call has set it.
  SelectionProblem problem = SelectionProblem::NoStartLine;
  const PropertySelection selection = selectProperties(text, problem);
  EXPECT_EQ(problem, SelectionProblem::None);
  EXPECT_EQ(selection.positions,
            (std::vector<std::size_t>{positionOf("NAME"), positionOf("COMMENT")}));
}

TEST(Template, EachPropertyLineSelectsItsOwnProperty) {
  for (std::size_t line = 8; line <= 38; ++line) {
    std::string text = " START\n";
    // Two blanks take the place of the line's first two characters, which switches the line on
    // whether or not it began with an asterisk.
    text += "  ";
    text += templateLines()[line - 1].substr(2);
    text += "\n STOP\n";
    SelectionProblem problem = SelectionProblem::None;
    const PropertySelection selection = selectProperties(text, problem);
    // Exactly one position must come back, or positions[0] below would have nothing to read. A
    // description that mentions another property must therefore not add a second one.
    ASSERT_EQ(selection.positions.size(), 1u) << line;
    const std::string_view name = propertyAt(selection.positions[0]).name;
    // The name begins at the third character of the template line, after the switch character and
    // one more.
    EXPECT_EQ(templateLines()[line - 1].substr(2, name.size()), name) << line;
  }
}

// One text with the names it selects, in order, and the problem reported. The two are independent:
// a list without a STOP line still yields the selections made up to the end of the text.
struct SelectionCase {
  std::string name;
  std::string text;
  std::vector<std::string_view> selected;
  SelectionProblem problem;
};

TEST(SelectProperties, ReadsTheLinesBetweenStartAndStop) {
  // The counterpart in the same case puts NAME after 116 characters, in positions 117 to 120,
  // where it just fits. A name must lie wholly within the first 120 characters to be found.
  const std::string longPrefix(118, 'x');  // NUM would stand in 119 to 121
  // One line selects at most one property. The longest name on it wins, so the 26 characters of
  // the heat of formation in KJ/mol beat NUM; between names of equal length the position in the
  // table decides, not the place on the line, so "LUMO and HOMO" gives HOMO. A line that contains
  // STOP closes the list and selects nothing itself, even if a property name stands before the
  // word.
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
    // Names are converted one by one, without sorting or removing repeats, since the order and
    // repeats of a selection are part of the result.
    for (const std::string_view name : c.selected) expected.push_back(positionOf(name));
    EXPECT_EQ(selection.positions, expected) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(SelectProperties, HasNoLimitOnTheNumberOfSelectingLines) {
  std::string text = " START\n";
  // The same property is named each time, so the 500 positions also show that repeats are kept.
  for (int i = 0; i < 500; ++i) text += "  NUM\n";
  text += " STOP\n";
  SelectionProblem problem = SelectionProblem::None;
  EXPECT_EQ(selectProperties(text, problem).positions.size(), 500u);
}

// The reader holds at most the first 120 characters of a line, whatever the
// pieces the file arrives in: the selection is the same for pieces of one
// byte, of a few bytes and for the whole text at once.
TEST(SelectionReader, GivesTheSameSelectionForPiecesOfAnySize) {
  // About a million characters, far beyond the 120 that count and beyond the largest piece of 4096
  // bytes, so the line is spread over many pieces.
  const std::string longLine(1 << 20, 'x');
  const std::string text = templateFileText() + longLine + "\r\n";
  std::string edited = text;
  // Adds two lines before the switched-off DIPOLE line: a long one that ends in HOMO, and one that
  // selects DIPOLE.
  edited.insert(edited.find("* DIPOLE") + 0, longLine + " HOMO\r\n  DIPOLE\r\n");
  // The inserted DIPOLE line has no asterisk, so this search still finds the template's own line
  // and switches it on. DIPOLE is then selected twice.
  edited.replace(edited.find("* DIPOLE"), 1, " ");
  for (const std::string& file : {text, edited}) {
    SelectionProblem whole = SelectionProblem::None;
    const PropertySelection expected = selectProperties(file, whole);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SelectionReader reader;
      // The work is done in the condition, so the body is empty. When feed returns false the
      // reader wants no more and the loop ends before the text does; substr shortens the last
      // piece by itself.
      for (std::size_t at = 0; at < file.size() && reader.feed(file.substr(at, piece)); at += piece) {
      }
      // finish comes after the last piece and before the results are read, also when feed has
      // ended the loop early.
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
  // The explicit length is needed because a string built from a plain literal would end at the
  // first NUL. The 20 bytes reach to the P of STOP.
  selectProperties(std::string(" START\n  NAME\0\n STOP\n", 20), problem);
  EXPECT_EQ(problem, SelectionProblem::NotText);
  // There is no START line here either, but the NUL bytes take precedence over NoStartLine.
  selectProperties(std::string(1000, '\0'), problem);
  EXPECT_EQ(problem, SelectionProblem::NotText);
  // After the STOP line nothing is read.
  const PropertySelection selection =
      selectProperties(std::string(" START\n  NAME\n STOP\n\0\0", 22), problem);
  // The variable still held NotText from the call before, so None also shows that a call replaces
  // an earlier problem.
  EXPECT_EQ(problem, SelectionProblem::None);
  EXPECT_EQ(selection.positions, (std::vector<std::size_t>{positionOf("NAME")}));
}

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
  // The count goes on after the reader has stopped keeping lines, so the two numbers differ: the
  // first kNotedLinesKept lines are held with number and text, the rest are just counted.
  ASSERT_EQ(reader.unselectingLines().size(), SelectionReader::kNotedLinesKept);
  EXPECT_EQ(reader.unselectingLines()[0].lineNumber, 3u);
  EXPECT_EQ(reader.unselectingLines()[0].text, "  DIPOL");
  EXPECT_EQ(reader.unselectingLines()[1].lineNumber, 7u);
  EXPECT_EQ(reader.unselectingLines()[1].text, "  typo 0");
}

}  // namespace
}  // namespace tabrix

namespace tabrix {
namespace {

using testing::positionOf;

// The warnings of one line between START and STOP, which is line 2.
std::vector<std::string> warningsOf(const std::string& line, PropertySelection& selection) {
  testing::TemporaryDirectory d;
  testing::writeFile(d.file("Tabrix.ini"), " START\r\n" + line + "\r\n STOP\r\n");
  std::vector<std::string> warnings;
  // An empty return value means that the file could be read; what is odd about its lines goes to
  // the warnings instead.
  EXPECT_EQ(readPropertySelection(d.file("Tabrix.ini"), selection, warnings), "") << line;
  for (std::string& warning : warnings) {
    // The temporary folder's path is replaced by the bare name so that expectations can be fixed
    // strings. A warning that did not contain the path would make replace throw std::out_of_range
    // and fail the test.
    warning.replace(warning.find(d.file("Tabrix.ini")), d.file("Tabrix.ini").size(), "Tabrix.ini");
  }
  return warnings;
}

// A line that names its property exactly is quiet; one that selects a
// property under another name says which, with the name it most likely
// meant; one that selects nothing says so, with the nearest names. The
// selection itself is the longest name found, case-sensitively.
TEST(InitializationFileWarnings, ExplainWhatEachLineSelects) {
  struct Case {
    std::string line;
    std::string_view selected;  // empty for none
    std::string warning;        // empty for none
  };
  // "HOMO-LUMO GAP" shows the rule at work: the full name needs blanks, so only HOMO and LUMO are
  // found in it, both four letters long, and HOMO wins by position; the hint offers the full name.
  // A warning on a selecting line quotes just the trimmed part before the "=", while one on a line
  // that selects nothing quotes the whole line with its leading blanks.
  const Case cases[] = {
      {"  HOMO LUMO GAP                = Energy difference LUMO - HOMO", "HOMO LUMO GAP", ""},
      {"  NO. OF FILLED LEVELS", "NO. OF FILLED LEVELS", ""},
      {"HOMO", "HOMO", ""},
      {"  HOMO-LUMO GAP", "HOMO",
       "warning: line 2 of Tabrix.ini 'HOMO-LUMO GAP' selects HOMO; did you mean 'HOMO LUMO GAP'?"},
      {"  HOMO_LUMO_GAP = the gap", "HOMO",
       "warning: line 2 of Tabrix.ini 'HOMO_LUMO_GAP' selects HOMO; did you mean 'HOMO LUMO "
       "GAP'?"},
      {"  HOMO  LUMO GAP", "HOMO",
       "warning: line 2 of Tabrix.ini 'HOMO  LUMO GAP' selects HOMO; did you mean 'HOMO LUMO "
       "GAP'?"},
      {"  LUMOGAP", "LUMO", "warning: line 2 of Tabrix.ini 'LUMOGAP' selects LUMO"},
      {"  HOMO energy", "HOMO", "warning: line 2 of Tabrix.ini 'HOMO energy' selects HOMO"},
      {"  homo", "",
       "warning: line 2 of Tabrix.ini selects no property: '  homo'; did you mean 'HOMO'?"},
      {"  CPU TIME          = Central processor time used", "",
       "warning: line 2 of Tabrix.ini selects no property: '  CPU TIME          = Central "
       "processor time used'; did you mean 'CPU time'?"},
      {"  gibberish", "", "warning: line 2 of Tabrix.ini selects no property: '  gibberish'"},
      {"* homo", "", ""},
      // Commented out as other .ini files are: the line still selects.
      {"# HOMO LUMO GAP                = Energy difference LUMO - HOMO", "HOMO LUMO GAP",
       "warning: line 2 of Tabrix.ini '# HOMO LUMO GAP' selects HOMO LUMO GAP: only an asterisk "
       "as the line's first character switches a property off"},
      {"  ;HOMO", "HOMO",
       "warning: line 2 of Tabrix.ini ';HOMO' selects HOMO: only an asterisk as the line's first "
       "character switches a property off"},
      {"# a comment of my own", "", "warning: line 2 of Tabrix.ini selects no property: '# a "
       "comment of my own'"},
      {" * HOMO", "HOMO",
       "warning: line 2 of Tabrix.ini '* HOMO' selects HOMO: only an asterisk as the line's first "
       "character switches a property off"},
      {"   ", "", ""},
  };
  for (const Case& c : cases) {
    PropertySelection selection;
    std::vector<std::string> warnings = warningsOf(c.line, selection);
    // Lines such as "* homo" leave the selection empty, which brings this general warning as well.
    // It is taken out so that the comparison sees just what is said about the line itself; where
    // it is absent, nothing is erased.
    std::erase(warnings,
               "warning: Tabrix.ini selects no property: the table's lines will be empty");
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{c.warning})
        << c.line;
    EXPECT_EQ(selection.positions, c.selected.empty()
                                       ? std::vector<std::size_t>{}
                                       : std::vector<std::size_t>{positionOf(c.selected)})
        << c.line;
  }
}

TEST(InitializationFileWarnings, AreInTheOrderOfTheLinesAndCountedBeyondFive) {
  std::string lines = "  DIPOL\r\n  HOMO-LUMO GAP\r\n  NAME\r\n";
  for (int i = 0; i < 6; ++i) lines += "  typo\r\n  NUMBER\r\n";
  PropertySelection selection;
  const std::vector<std::string> warnings = warningsOf(lines, selection);
  // Of each seven, five are told in full and two are counted: 5 + 5 warnings merged by line
  // number, then one summary for each kind, make 12.
  ASSERT_EQ(warnings.size(), 12u);
  // The comparison stops before the end of the warning, so the hint that may follow is left open.
  EXPECT_EQ(warnings[0].substr(0, 47), "warning: line 2 of Tabrix.ini selects no proper");
  EXPECT_EQ(warnings[1].substr(0, 49), "warning: line 3 of Tabrix.ini 'HOMO-LUMO GAP' sel");
  EXPECT_EQ(warnings[2], "warning: line 5 of Tabrix.ini selects no property: '  typo'");
  EXPECT_EQ(warnings[3], "warning: line 6 of Tabrix.ini 'NUMBER' selects NUM");
  EXPECT_EQ(warnings[10], "warning: 2 more lines of Tabrix.ini select no property");
  EXPECT_EQ(warnings[11],
            "warning: 2 more lines of Tabrix.ini select a property they do not name exactly");
}

// Line ends of every kind, also mixed and split between pieces: CR alone
// ends a line as LF and CR LF do.
TEST(SelectionReader, TakesCarriageReturnsAloneAsLineEnds) {
  // LF CR and CR CR LF are two line ends each, so the third text has blank lines in between; the
  // second one stops right after STOP, without a line end.
  const std::vector<std::string> texts = {
      " START\r  NAME\r  DIPOLE\r STOP\r",
      " START\r\n  NAME\n  DIPOLE\r STOP",
      " START\n\r  NAME\r\r\n  DIPOLE\n\n STOP\n",
  };
  for (const std::string& text : texts) {
    // Pieces of one byte always part a CR from its LF, so the reader has to carry the state from
    // one feed to the next.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, text.size()}) {
      SelectionReader reader;
      for (std::size_t at = 0; at < text.size() && reader.feed(text.substr(at, piece));
           at += piece) {
      }
      reader.finish();
      // For the text without a last line end, finish must have completed the STOP line, or the
      // problem would be NoStopLine.
      EXPECT_EQ(reader.problem(), SelectionProblem::None) << piece;
      EXPECT_EQ(reader.selection().positions,
                (std::vector<std::size_t>{positionOf("NAME"), positionOf("DIPOLE")}))
          << piece;
      EXPECT_EQ(reader.unselectingLineCount(), 0u) << piece;
    }
  }
  // CR LF is one line end: DIPOL stands on line 3.
  SelectionReader reader;
  reader.feed(" START\r\n  NAME\r\n  DIPOL\r\n STOP\r\n");
  reader.finish();
  ASSERT_EQ(reader.unselectingLines().size(), 1u);
  EXPECT_EQ(reader.unselectingLines()[0].lineNumber, 3u);
}

TEST(ColumnList, NamesEveryPropertyWithItsColumnsUnitsAndDescription) {
  const std::string list = columnListText();
  std::size_t lines = 0;
  for (const char c : list) lines += c == '\n' ? 1 : 0;
  // Each property has one line, closed by a line feed, so counting line feeds counts the
  // properties.
  EXPECT_EQ(lines, kPropertyCount);
  // The inner search finds the end of the first line and the outer one the end of the second;
  // adding 1 keeps that line feed, so exactly two whole lines are compared.
  EXPECT_EQ(list.substr(0, list.find('\n', list.find('\n') + 1) + 1),
            "NUM\tNUM\tThe number of the molecules (the first molecule is number 1)\n"
            "NAME\tNAME\tName of the molecule\n");
  // The leading line feed ties a match to the start of a line, and the final one to its end. PKA
  // fills two columns under one name, and a property without a description keeps the tab before
  // the empty field.
  for (const std::string_view line :
       {"HEAT OF FORMATION (KJ/mol)\tHEAT OF FORMATION (KJ/mol)\tHeat of formation, in KJ/mol\n",
        "\nPKA\tPKA ATOM, PKA VALUE\tpKa, most ionizable hydrogen only\n",
        "\nNO. OF FILLED LEVELS\tNO. OF FILLED LEVELS\t\n",
        "\nCPU time\tCPU time (sec)\tCentral processor time used\n"}) {
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tabrix

namespace tabrix {
namespace {

// The template offers every property of the column table, and each
// template line selects its own.
TEST(ColumnTable, TheTemplateOffersEveryPropertyAndEachLineSelectsItsOwn) {
  const std::string text = templateFileText();
  const std::vector<std::string_view> lines = templateLines();
  // Positions run from 1 to kPropertyCount inclusive, unlike the indices of the template lines
  // below.
  for (std::size_t position = 1; position <= kPropertyCount; ++position) {
    const Property& property = propertyAt(position);
    EXPECT_NE(text.find(property.name), std::string::npos) << property.name;
    // templateLineNumber counts from 1 as well; the assertion keeps the index of the next check in
    // range.
    ASSERT_LT(property.templateLineNumber - 1, lines.size()) << property.name;
    EXPECT_EQ(lines[property.templateLineNumber - 1], property.templateLine) << property.name;
    // Switched on, the property's own line selects the property alone.
    std::string line(property.templateLine);
    // A blank replaces the asterisk; on a line that is already switched on it changes nothing.
    line[0] = ' ';
    SelectionProblem problem = SelectionProblem::None;
    const PropertySelection selection = selectProperties(" START\n" + line + "\n STOP\n", problem);
    EXPECT_EQ(selection.positions, std::vector<std::size_t>{position}) << property.name;
  }
}


}  // namespace
}  // namespace tabrix
