// The command line as GNU tools take it: options anywhere before "--",
// lists of names separated by NUL bytes, the columns named on the command
// line, listed, or written as a template, without an editor, another
// initialization file, and a message and the hint to --help for a
// mistake.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"

namespace tabrix::testing {
namespace {

// Both fixtures are read once, while the test program starts up and before a test runs. Each test
// writes its own copies into a temporary directory, so what a run does there cannot reach the next
// test.
const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kAllene = readFile(testData("fixtures/symmetric_allene.aux"));
// Selects three columns, which appear in the expected tables as the header row "NUM, FILE, NAME",
// a row of units with "-" for a column without one, and then one row for each molecule.
const std::string kShortIni = " START\r\n NUM\r\n FILE\r\n NAME\r\n STOP\r\n";

TEST(OptionOrder, OptionsMayFollowTheFilesAndDoubleDashEndsThem) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("a.aux"), kPropanal);
  // A real file whose name is spelled like the option. If the first run took "-o" as an input,
  // Allene would appear as a second row.
  writeFile(d.file("-o"), kAllene);
  RunResult result = runTabrix(d, {"a.aux", "-o", "y.mgx", "-j", "2"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // The single row shows that "-o" took "y.mgx" as its value although a file name came before it.
  EXPECT_EQ(readFile(d.file("y.mgx")), "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\ta.aux\tPropanal\r\n");
  // After "--", "-o" is a file; before it, the option.
  result = runTabrix(d, {"a.aux", "--output", "z.mgx", "--", "-o"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // Here the second "-o" is an input, and NUM counts on across the files: Propanal is 1, Allene is
  // 2.
  EXPECT_EQ(readFile(d.file("z.mgx")),
            "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\ta.aux\tPropanal\r\n2\t-o\tAllene\r\n");
}

// A list as find -print0 writes it: names separated by NUL bytes, each
// taken as it stands.
TEST(FilesFrom, NamesSeparatedByNulBytesNeedNull) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), " START\r\n NUM\r\n NAME\r\n STOP\r\n");
  writeFile(d.file("a.aux"), kPropanal);
  // The leading and inner blanks matter: a reader that trimmed the name or split it at blanks
  // would look for files that do not exist here.
  writeFile(d.file(" b c.aux"), kAllene);
  // An existing table stands in the way so that the refused run can be seen to leave it untouched.
  writeFile(d.file("all.mgx"), "an old table\r\n");
  RunOptions options;
  // The length is given because a string built from the literal alone would end at its first NUL.
  // It counts 5 characters of "a.aux", 8 of " b c.aux" and the NUL after each: 15. Change it
  // together with the names.
  options.standardInput = std::string("a.aux\0 b c.aux\0", 15);
  RunResult result = runTabrix(d, {"--files-from", "-", "-o", "all.mgx"}, options);
  // Without --null the list is refused: its first name would hold them all.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            messageLines({"The list of files '-' holds a NUL byte: names separated by NUL bytes "
                          "(find -print0) need --null"}));
  EXPECT_EQ(readFile(d.file("all.mgx")), "an old table\r\n");

  for (const std::string null : {"--null", "-0"}) {
    result = runTabrix(d, {"--files-from", "-", null, "-o", "all.mgx"}, options);
    EXPECT_EQ(result.exitStatus, 0) << null << ": " << result.standardError;
    EXPECT_EQ(readFile(d.file("all.mgx")), "NUM\tNAME\r\n-\t-\r\n1\tPropanal\r\n2\tAllene\r\n")
        << null;
  }
}

// Blanks at the end of a name are part of it, in a list as on the command
// line (Windows itself drops them from names).
TEST(FilesFrom, ANameKeepsItsTrailingBlanks) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), " START\r\n NUM\r\n NAME\r\n STOP\r\n");
  writeFile(d.file("b.aux "), kAllene);
  // Just the name with the blank exists. The first line must keep that blank while losing its CR
  // LF, and the second must not be matched to the same file.
  writeFile(d.file("list.txt"), "b.aux \r\nb.aux\r\n");
  RunResult result = runTabrix(d, {"--files-from", "list.txt", "-o", "all.mgx"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, messageLines({"AUX file 'b.aux' does not exist"}));
  // A missing file makes the exit status 1, yet the table is still written with the file that was
  // found, numbered 1.
  EXPECT_EQ(readFile(d.file("all.mgx")), "NUM\tNAME\r\n-\t-\r\n1\tAllene\r\n");
}

// With -c the initialization file plays no part: a broken one is not read,
// and none is created.
TEST(Columns, OnTheCommandLineNeitherReadNorCreateTabrixIni) {
  TemporaryDirectory d;
  writeFile(d.file("p.aux"), kPropanal);
  // Names match whatever their case, blanks after a comma are skipped, and the unit in parentheses
  // belongs to the property's name. In the table that unit moves to the second row.
  RunResult result = runTabrix(d, {"p.aux", "-c", "name, heat of formation (kcal/mol),HOMO"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(readFile(d.file("p.mgx")),
            "NAME\tHEAT OF FORMATION\tHOMO\r\n-\tKcal/mol\teV\r\nPropanal\t-44.8289\t-10.149\r\n");
  EXPECT_FALSE(exists(d.file("Tabrix.ini")));

  // An initialization file without a START line lies in the directory now, so a run that succeeds
  // with the one column NUM took nothing from it.
  writeFile(d.file("Tabrix.ini"), "no START line here\r\n");
  result = runTabrix(d, {"--columns=NUM", "p.aux"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(readFile(d.file("p.mgx")), "NUM\r\n-\r\n1\r\n");
}

TEST(Columns, AreListedAndTheTemplateIsWrittenToStandardOutput) {
  TemporaryDirectory d;
  RunOptions options;
  options.standardOutputIsData = true;
  RunResult result = runTabrix(d, {"--list-columns"}, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  // Searching backwards from position 0 can match at the very start alone, so a result of 0 means
  // that the output begins with these two lines.
  EXPECT_EQ(result.standardOutput.rfind(
                "NUM\tNUM\tThe number of the molecules (the first molecule is number 1)\n"
                "NAME\tNAME\tName of the molecule\n",
                0),
            0u)
      << result.standardOutput;
  EXPECT_NE(result.standardOutput.find(
                "\nHEAT OF FORMATION (Kcal/mol)\tHEAT OF FORMATION (Kcal/mol)\tHeat of formation, "
                "in kcal/mol\n"),
            std::string::npos);
  // The leading line feed ties the match to the start of a line. PKA is one property that fills
  // two columns, so its second field lists both headers.
  EXPECT_NE(result.standardOutput.find("\nPKA\tPKA ATOM, PKA VALUE\tpKa, most ionizable hydrogen "
                                       "only\n"),
            std::string::npos);

  // The template as Tabrix.ini holds it, byte for byte: a file of it
  // selects what the template does.
  result = runTabrix(d, {"--template"}, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  // Compared inside EXPECT_TRUE, so a mismatch does not print both whole texts.
  EXPECT_TRUE(result.standardOutput == readFile(testData("template.ini")));
  EXPECT_FALSE(exists(d.file("Tabrix.ini")));
}

TEST(InitializationFileOption, IsUsedInsteadOfTabrixIniAndNeverCreated) {
  TemporaryDirectory d;
  writeFile(d.file("a.aux"), kPropanal);
  writeFile(d.file("short.ini"), kShortIni);
  RunResult result = runTabrix(d, {"--ini", "short.ini", "a.aux"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(readFile(d.file("a.mgx")), "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\ta.aux\tPropanal\r\n");
  // The directory has no Tabrix.ini, the state in which a run could create one; naming another
  // file must prevent that.
  EXPECT_FALSE(exists(d.file("Tabrix.ini")));

  writeFile(d.file("a.mgx"), "an old table\r\n");
  result = runTabrix(d, {"--ini=missing.ini", "a.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  // The fixed part of the message is 62 characters long, up to and including the blank after the
  // last colon; what follows is not compared. A changed wording or file name needs a new count.
  EXPECT_EQ(result.standardError.substr(0, 62),
            "Tabrix: The initialization file 'missing.ini' cannot be read: ");
  EXPECT_FALSE(exists(d.file("missing.ini")));
  EXPECT_FALSE(exists(d.file("Tabrix.ini")));
  EXPECT_EQ(readFile(d.file("a.mgx")), "an old table\r\n");
}

// One mistaken command line. The name becomes the end of the test's name, so it must be unique and
// made of letters, digits and underscores. The message is given without the hint line, which the
// test appends.
struct OptionCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string message;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, AMistakeGetsItsMessageAndTheHintToHelpAndTouchesNoFile) {
  const OptionCase& c = GetParam();
  TemporaryDirectory d;
  // The input is a valid file, so nothing but the mistake in the arguments can stop the run.
  writeFile(d.file("a.aux"), kPropanal);
  const RunResult result = runTabrix(d, c.arguments);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, messageLines({c.message}) + kTryHelpLine);
  EXPECT_FALSE(exists(d.file("a.mgx")));
  // "-output" read as "-o" with the value "utput" would leave its table under this name.
  EXPECT_FALSE(exists(d.file("utput")));
  // No Tabrix.ini exists beforehand, so its absence shows that the run ended before creating one.
  EXPECT_FALSE(exists(d.file("Tabrix.ini")));
}

// A near miss gets a suggestion ("--versio", "HOMOS"), while "--frobnicate" gets none. A list of
// columns holding just blanks and a comma counts as empty. "x.ini" does not exist, yet the message
// is about the two options: the conflict is told before the file is missed.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, Options,
    ::testing::Values(
        OptionCase{"UnknownOption", {"--frobnicate", "a.aux"},
                   "Tabrix has no option '--frobnicate'"},
        OptionCase{"UnknownShortOption", {"-V"}, "Tabrix has no option '-V'"},
        OptionCase{"UnknownOptionAfterTheFiles", {"a.aux", "--versio"},
                   "Tabrix has no option '--versio'; did you mean '--version'?"},
        OptionCase{"LastOptionWithoutValue", {"-o"}, "The option '-o' needs a value"},
        OptionCase{"EmptyOutputName", {"-o", "", "a.aux"},
                   "The option '-o' is given an empty name, which names no file"},
        OptionCase{"EmptyListName", {"--files-from=", "a.aux"},
                   "The option '--files-from' is given an empty name, which names no file"},
        // Not "-o utput": a long option with one dash is refused.
        OptionCase{"LongOptionWithOneDash", {"-output", "x", "a.aux"},
                   "The option '-output' has one dash: a long option has two, as in '--output'"},
        OptionCase{"FlagWithAValue", {"--null=yes", "a.aux"}, "The option '--null' takes no value"},
        OptionCase{"JobsNotANumber", {"-j", "many", "a.aux"},
                   "The number of jobs 'many' is not a whole number of 1 or more"},
        OptionCase{"NoJobs", {"a.aux", "--jobs=0"},
                   "The number of jobs '0' is not a whole number of 1 or more"},
        OptionCase{"UnknownFormat", {"--format", "xlsx", "a.aux"},
                   "The table format 'xlsx' is not one of mgx, csv and tsv"},
        OptionCase{"UnknownColumn", {"-c", "NAME,HOMOS", "a.aux"},
                   "No property is named 'HOMOS'; did you mean 'HOMO'?"},
        OptionCase{"NoColumns", {"--columns", " , ", "a.aux"},
                   "The option '--columns' names no property"},
        OptionCase{"ColumnsAndIni", {"-c", "NAME", "--ini", "x.ini", "a.aux"},
                   "The options --columns and --ini both choose the columns: give one of them"}),
    [](const auto& info) { return info.param.name; });

// A plain test that does not use the fixture class above. The cases run under the suite name
// "Mistakes/Options", so the two do not clash.
TEST(Options, DoubleDashEndsThemForAFileNamedLikeOne) {
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("-j.aux"), kPropanal);
  const RunResult result = runTabrix(d, {"--", "-j.aux"});
  EXPECT_EQ(result.exitStatus, 0);
  // The table's name comes from the input's, with its leading dash kept, and the FILE cell shows
  // the input's name unchanged.
  EXPECT_EQ(readFile(d.file("-j.mgx")), "NUM\tFILE\tNAME\r\n-\t-\t-\r\n1\t-j.aux\tPropanal\r\n");
}

}  // namespace
}  // namespace tabrix::testing
