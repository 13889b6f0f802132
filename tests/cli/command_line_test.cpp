/*
 * Checks how the words of a command become an action, file names, option values or the text of a
 * mistake. Tables of cases run through parse, and each test compares the parts of the result that
 * its rule is about. A word behind an option that takes a value belongs to that option, a double
 * dash ends the options, and a request such as --help outside both wins over files and mistakes.
 * Messages are compared word for word, so a new wording in the parser must be repeated here.
 */
#include "cli/command_line.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/catalogue_position.h"

namespace tabrix {
namespace {

using Action = CommandLine::Action;
using testing::positionOf;

// The views point into words, and a call such as parse({...}) drops its words at the end of the
// statement. Tests that read the result in later statements count on it not pointing into the
// arguments.
CommandLine parse(const std::vector<std::string>& words) {
  const std::vector<std::string_view> arguments(words.begin(), words.end());
  return parseCommandLine(arguments);
}

// The later members have defaults, so a row gives only what its test looks at. A row that expects
// a mistake writes {} for files and output to reach the last member.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> files = {};
  // Empty if no output is named, which is not the same as an empty name: that one is a mistake.
  std::optional<std::string> output = std::nullopt;
  std::string mistake = {};
};

TEST(CommandLine, OptionsStandAnywhereBeforeTheDoubleDash) {
  // An option that needs a value takes the next word whatever it looks like, so -o --help names a
  // table and asks for no help. Options alone, as in -j 2, are no mistake but give Usage, since no
  // file is named.
  const Case cases[] = {
      {"options after the files", {"x.aux", "-o", "y.mgx"}, Action::Convert, {"x.aux"}, "y.mgx"},
      {"options between the files", {"a.aux", "--output=all.mgx", "b.aux"}, Action::Convert,
       {"a.aux", "b.aux"}, "all.mgx"},
      {"a value joined to a one-letter option", {"-oall.mgx", "a.aux"}, Action::Convert,
       {"a.aux"}, "all.mgx"},
      {"a value that looks like an option", {"-o", "--help", "a.aux"}, Action::Convert,
       {"a.aux"}, "--help"},
      {"after --, a file named like an option", {"a.aux", "--", "-o", "--help"}, Action::Convert,
       {"a.aux", "-o", "--help"}},
      {"dash alone is standard input", {"-", "-o", "-"}, Action::Convert, {"-"}, "-"},
      {"names keep their blanks", {" a.aux ", "b.aux  "}, Action::Convert, {" a.aux ", "b.aux  "}},
      {"the last of two outputs", {"-o", "a.mgx", "x.aux", "-o", "b.mgx"}, Action::Convert,
       {"x.aux"}, "b.mgx"},
      {"no file", {"-j", "2"}, Action::Usage},
      {"no argument", {}, Action::Usage},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.name;
    EXPECT_EQ(line.auxFiles, c.files) << c.name;
    // Rows without an output expect nullopt, so a name made up by the parser would fail here.
    EXPECT_EQ(line.output, c.output) << c.name;
  }
}

TEST(CommandLine, HelpVersionListAndTemplateWinWhereverTheyStand) {
  // An unknown option or column ahead of the request does not hide it, so the parser must read on
  // after a mistake. In -0h the 0 takes no value, which lets h be read as an option of its own.
  const Case cases[] = {
      {"version after an option", {"-j", "4", "--version"}, Action::Version},
      {"help after the files", {"a.aux", "b.aux", "-h"}, Action::Help},
      {"help over a mistake", {"--frobnicate", "--help"}, Action::Help},
      {"the first of two", {"--template", "--list-columns"}, Action::Template},
      {"list after an unknown column", {"-c", "nothing", "--list-columns"}, Action::ListColumns},
      {"bundled with -0", {"-0h"}, Action::Help},
      {"after --, a file", {"--", "--help"}, Action::Convert, {"--help"}},
  };
  for (const Case& c : cases) {
    // Only the action is compared; what else the result holds beside such a request is left open.
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.name;
  }
}

TEST(CommandLine, Mistakes) {
  // A value may be joined to a one-letter option, as in -oall.mgx, yet -output is not read as -o
  // with the value utput: a long option's name behind one dash is told as a mistake. In a bundle
  // the message names the letter at fault, -x for -0x. A missing value and an empty one get
  // different messages.
  const Case cases[] = {
      {"unknown long option", {"a.aux", "--frobnicate"}, Action::Mistake, {}, {},
       "Tabrix has no option '--frobnicate'"},
      // A typing error gets the option nearest to it.
      {"a long option cut short", {"a.aux", "--versio"}, Action::Mistake, {}, {},
       "Tabrix has no option '--versio'; did you mean '--version'?"},
      {"a letter of a long option missing", {"--colums", "NAME", "a.aux"}, Action::Mistake, {}, {},
       "Tabrix has no option '--colums'; did you mean '--columns'?"},
      {"two letters swapped", {"--fromat", "csv", "a.aux"}, Action::Mistake, {}, {},
       "Tabrix has no option '--fromat'; did you mean '--format'?"},
      // "-o=x.mgx" would write a table named "=x.mgx".
      {"a short option's value joined by '='", {"-o=x.mgx", "a.aux"}, Action::Mistake, {}, {},
       "The option '-o' is given a value that begins with '=': a one-letter option takes its "
       "value after a blank ('-o x.mgx'), a long one after '='"},
      {"the same in a bundle", {"-qj=4", "a.aux"}, Action::Mistake, {}, {},
       "The option '-j' is given a value that begins with '=': a one-letter option takes its "
       "value after a blank ('-j 4'), a long one after '='"},
      {"unknown one-letter option", {"-V"}, Action::Mistake, {}, {}, "Tabrix has no option '-V'"},
      {"unknown letter in a bundle", {"-0x", "a.aux"}, Action::Mistake, {}, {},
       "Tabrix has no option '-x'"},
      {"a long option with one dash", {"-output", "x", "a.aux"}, Action::Mistake, {}, {},
       "The option '-output' has one dash: a long option has two, as in '--output'"},
      {"a long option with one dash and a value", {"-jobs=2", "a.aux"}, Action::Mistake, {}, {},
       "The option '-jobs' has one dash: a long option has two, as in '--jobs'"},
      {"no value at the end", {"a.aux", "--ini"}, Action::Mistake, {}, {},
       "The option '--ini' needs a value"},
      {"a value for a flag", {"--template=x"}, Action::Mistake, {}, {},
       "The option '--template' takes no value"},
      {"an empty output", {"-o", "", "a.aux"}, Action::Mistake, {}, {},
       "The option '-o' is given an empty name, which names no file"},
      {"an empty ini", {"--ini=", "a.aux"}, Action::Mistake, {}, {},
       "The option '--ini' is given an empty name, which names no file"},
      {"jobs", {"-j0", "a.aux"}, Action::Mistake, {}, {},
       "The number of jobs '0' is not a whole number of 1 or more"},
      {"format", {"--format", "xls", "a.aux"}, Action::Mistake, {}, {},
       "The table format 'xls' is not one of mgx, csv and tsv"},
      {"the first mistake is told", {"--a", "--b"}, Action::Mistake, {}, {},
       "Tabrix has no option '--a'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.name;
    EXPECT_EQ(line.mistake, c.mistake) << c.name;
  }
}

TEST(CommandLine, ValuesOfTheOtherOptions) {
  // No file is named, yet the action is Convert: --files-from is enough, where -j 2 alone gives
  // Usage.
  CommandLine line = parse({"--files-from", "list", "-0", "--format=tsv", "-j4", "--ini", "x.ini"});
  EXPECT_EQ(line.action, Action::Convert);
  EXPECT_EQ(line.filesFrom, "list");
  EXPECT_TRUE(line.nullSeparated);
  EXPECT_EQ(line.format, TableFormat::Tsv);
  EXPECT_EQ(line.jobs, 4u);
  EXPECT_EQ(line.ini, "x.ini");
  line = parse({"a.aux", "--null", "--format", "csv"});
  EXPECT_TRUE(line.nullSeparated);
  EXPECT_EQ(line.format, TableFormat::Csv);
  // In any letter case; without --format the table's name decides later.
  EXPECT_EQ(parse({"a.aux", "--format=CSV"}).format, TableFormat::Csv);
  EXPECT_EQ(parse({"a.aux", "--format", "Tsv"}).format, TableFormat::Tsv);
  // The format stays empty when none is given; no default is filled in.
  EXPECT_FALSE(parse({"a.aux"}).format);
  // This is still the line with --null and --format csv, which gives neither -c nor -q.
  EXPECT_FALSE(line.columns);
  EXPECT_FALSE(line.quiet);
  EXPECT_TRUE(parse({"-q", "a.aux"}).quiet);
  EXPECT_TRUE(parse({"a.aux", "--quiet"}).quiet);
  // As -q takes no value, j is read as the next option, and the 2 behind it as its value.
  EXPECT_TRUE(parse({"-qj2", "a.aux"}).quiet);
  EXPECT_EQ(parse({"--quiet=yes", "a.aux"}).mistake, "The option '--quiet' takes no value");
}

TEST(CommandLine, ColumnsAreNamedAsInTabrixIniWhateverTheLetterCaseAndBlanks) {
  struct ColumnCase {
    std::vector<std::string> arguments;
    // The names in the catalogue's own spelling, in the order and number the result must have.
    std::vector<std::string_view> selected;
    std::string mistake = {};
  };
  // Two blanks inside a name match one, and blanks around the commas drop out, but the unit still
  // tells the two heats of formation apart. Empty pieces are skipped, so NAME,,FILE, gives two
  // columns, while a list without a single name is a mistake.
  const ColumnCase cases[] = {
      {{"-c", "NAME,HOMO"}, {"NAME", "HOMO"}},
      {{"--columns=name, homo lumo gap ,cpu time"}, {"NAME", "HOMO LUMO GAP", "CPU time"}},
      {{"-cheat of  formation (kcal/mol),Heat Of Formation (KJ/MOL)"},
       {"HEAT OF FORMATION (Kcal/mol)", "HEAT OF FORMATION (KJ/mol)"}},
      // Repeats and order as given; a second -c adds to the first.
      {{"-c", "dipole,num", "--columns", "dipole"}, {"DIPOLE", "NUM", "DIPOLE"}},
      {{"-c", "NAME,,FILE,"}, {"NAME", "FILE"}},
      // A name is the whole name: "HOMO LUMO" is none.
      {{"-c", "HOMO LUMO"}, {}, "No property is named 'HOMO LUMO'; did you mean 'HOMO LUMO GAP'?"},
      {{"-c", "NAME,xyzzy"}, {}, "No property is named 'xyzzy'"},
      {{"-c", ""}, {}, "The option '-c' names no property"},
  };
  for (const ColumnCase& c : cases) {
    const CommandLine line = parse(c.arguments);
    // Rows without a mistake expect the empty text, so this also catches a name wrongly refused.
    // The last word serves as the label, so a row needs at least one argument.
    EXPECT_EQ(line.mistake, c.mistake) << c.arguments.back();
    if (!c.mistake.empty()) continue;
    std::vector<std::size_t> expected;
    // Looking positions up by name keeps the rows free of the catalogue's order. A repeated name
    // gives its position again: the row with dipole twice expects three positions, the first and
    // last equal.
    for (const std::string_view name : c.selected) expected.push_back(positionOf(name));
    // Reading positions through an empty columns would be undefined, so the test ends here if
    // there is none.
    ASSERT_TRUE(line.columns) << c.arguments.back();
    EXPECT_EQ(line.columns->positions, expected) << c.arguments.back();
  }
}

}  // namespace
}  // namespace tabrix
