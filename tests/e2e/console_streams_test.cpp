// Where a run's texts go: every message on standard error after "Tabrix: ",
// one a line, broken to fit 80 columns only on a terminal, and never a
// pause on these systems; standard output holds the table or what the user
// asked to see, and a reader that goes away ends the run quietly, as the
// tools of a pipeline end. Names are shown with their control characters
// escaped.
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/archive.h"

namespace tabrix::testing {
namespace {

const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kShortIni = " START\r\n NUM\r\n NAME\r\n STOP\r\n";
const std::string kPropanalRows = "NUM\tNAME\r\n-\t-\r\n1\tPropanal\r\n";

// A name of 90 characters: its message cannot stand on one line of 80.
const std::string kLongName = std::string(86, 'n') + ".aux";

struct StreamCase {
  std::string name;
  std::vector<std::string> arguments;
  bool standardOutputOnTerminal = false;
  bool standardErrorOnTerminal = false;
  std::optional<std::size_t> standardOutputReadUpTo = std::nullopt;
  int exitStatus = 0;
  int signal = 0;
  std::string standardOutput = {};
  std::string standardError = {};
  std::string terminal = {};
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, CarryWhatBelongsToThem) {
  const StreamCase& c = GetParam();
  // Under wine, a pseudo-terminal is no Windows console.
  if (c.standardOutputOnTerminal || c.standardErrorOnTerminal) TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  writeFile(d.file("p.aux"), kPropanal);
  // A table larger than a pipe holds: its writer meets the reader's end.
  std::string big;
  for (int i = 0; i < 20000; ++i) {
    big += " START OF KYRAL FILE\n TITLE=\"molecule " + std::to_string(i) + "\"\n END OF KYRAL FILE\n";
  }
  writeFile(d.file("big.aux"), big);
  // A title that would clear the screen of a terminal it reaches.
  writeFile(d.file("esc.aux"), " START OF KYRAL FILE\n TITLE=\"clear\x1b[2J\"\n END OF KYRAL FILE\n");
  RunOptions options;
  options.standardOutputOnTerminal = c.standardOutputOnTerminal;
  options.standardErrorOnTerminal = c.standardErrorOnTerminal;
  options.standardOutputReadUpTo = c.standardOutputReadUpTo;
  options.standardOutputIsData = true;
  const RunResult result = runTabrix(d, c.arguments, options);
  // Windows has no signals: a broken pipe ends the run quietly with 1.
  const bool signalled = c.signal != 0 && !windowsTarget();
  EXPECT_EQ(result.exitStatus, c.signal != 0 && windowsTarget() ? 1 : c.exitStatus);
  EXPECT_EQ(result.endingSignal, signalled ? c.signal : 0);
  EXPECT_EQ(result.standardOutput, c.standardOutput);
  EXPECT_EQ(result.standardError, c.standardError);
  EXPECT_EQ(result.terminal, c.terminal);
  // A terminal on POSIX systems stays when the program ends: no failure
  // waits before it exits.
  if (c.standardOutputOnTerminal) {
    EXPECT_LT(result.seconds, kPauseSeconds);
  }
}

const std::string kLongMessage = "Tabrix: AUX file '" + kLongName + "' does not exist";

INSTANTIATE_TEST_SUITE_P(
    Console, Streams,
    ::testing::Values(
        StreamCase{"AMessageOffATerminalIsOneLine", {kLongName}, false, false, std::nullopt, 1, 0,
                   "", kLongMessage + "\n"},
        StreamCase{"AMessageOnATerminalIsBrokenAt80Columns", {kLongName}, false, true,
                   std::nullopt, 1, 0, "", "",
                   "Tabrix: AUX file\n  '" + kLongName + "'\n  does not exist\n"},
        StreamCase{"AFailureWithBothStreamsOnATerminalEndsWithoutAPause", {"gone.aux"}, true, true,
                   std::nullopt, 1, 0, "", "", "Tabrix: AUX file 'gone.aux' does not exist\n"},
        StreamCase{"TheUsageOnATerminal", {}, false, true, std::nullopt, 1, 0, "", "",
                   "Usage: " + programNameShown() + " [OPTIONS] FILE...\n"
                   "Tabrix converts a KYRAL '.aux' file into a tab-delimited table\n"
                   "Run Tabrix using the command '" + programNameShown() + " <file>.aux'\n"
                   "The first time Tabrix is run, it will create a file called 'Tabrix.ini'\n"
                   "Edit this file to define the table to be created. Tabrix will read that file\n"
                   "  automatically.\n" + kTryHelpLine},
        StreamCase{"TheTableToATerminalAndAMessage", {"-o", "-", "p.aux", "gone.aux"}, true, false,
                   std::nullopt, 1, 0, "", "Tabrix: AUX file 'gone.aux' does not exist\n",
                   kPropanalRows},
        // A cell's control characters are escaped on a terminal alone.
        StreamCase{"ATitleOfControlsOnATerminalIsEscaped", {"-o", "-", "esc.aux"}, true, false,
                   std::nullopt, 0, 0, "", "", "NUM\tNAME\r\n-\t-\r\n1\tclear\\033[2J\r\n"},
        StreamCase{"ATitleOfControlsToAPipeIsKept", {"-o", "-", "esc.aux"}, false, false,
                   std::nullopt, 0, 0, "NUM\tNAME\r\n-\t-\r\n1\tclear\x1b[2J\r\n"},
        StreamCase{"DevStdoutIsStandardOutput", {"-o", "/dev/stdout", "p.aux"}, false, false,
                   std::nullopt, 0, 0, kPropanalRows},
        StreamCase{"DevStderrIsRefused", {"p.aux", "-o", "/dev/stderr"}, false, false,
                   std::nullopt, 1, 0, "",
                   "Tabrix: The output file '/dev/stderr' is standard error, where the messages "
                   "go; name '-' for standard output\n"},
        // Tabrix -o - big.aux | head -1: the reader goes away after one
        // line, and the run ends as a tool of a pipeline does.
        StreamCase{"ATableToAReaderThatGoesAway", {"-o", "-", "big.aux"}, false, false,
                   std::size_t{10}, -1, SIGPIPE, "NUM\tNAME\r\n"},
        StreamCase{"HelpToAClosedPipe", {"--help"}, false, false, std::size_t{0}, -1, SIGPIPE},
        StreamCase{"VersionToAClosedPipe", {"--version"}, false, false, std::size_t{0}, -1,
                   SIGPIPE},
        StreamCase{"ColumnListToAClosedPipe", {"--list-columns"}, false, false, std::size_t{0}, -1,
                   SIGPIPE},
        StreamCase{"TemplateToAClosedPipe", {"--template"}, false, false, std::size_t{0}, -1,
                   SIGPIPE}),
    [](const auto& info) { return info.param.name; });

// A standard stream closed at the start (as a shell's 2>&- closes it) is
// taken by no file of the run: the messages never land in the table, '-'
// never reads the table's own temporary file, and a table for a closed
// standard output is refused rather than lost.
TEST(ClosedStandardStreams, AreTakenByNoFileOfTheRun) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  struct Case {
    const char* name;
    const char* redirection;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
    std::string table;  // all.mgx afterwards; empty when there is none
  };
  const std::string propanalRows = "NUM\tNAME\r\n-\t-\r\n1\tPropanal\r\n";
  const Case cases[] = {
      {"standard error", "2>&-", {"-o", "all.mgx", "gone.aux", "p.aux"}, 1, "", propanalRows},
      {"standard input", "<&-", {"-o", "all.mgx", "p.aux", "-"}, 1,
       "Tabrix: Standard input is closed: there is nothing to read as '-'\n", ""},
      {"standard input as the list", "<&-", {"-o", "all.mgx", "--files-from", "-"}, 1,
       "Tabrix: Standard input is closed: there is nothing to read as '-'\n", ""},
      {"standard input unread", "<&-", {"-o", "all.mgx", "p.aux"}, 0, "", propanalRows},
      {"standard output", ">&-", {"-o", "-", "p.aux"}, 1,
       "Tabrix: Standard output is closed: the table cannot be written to it\n", ""},
      {"standard output unused", ">&-", {"-o", "all.mgx", "p.aux"}, 0, "", propanalRows},
  };
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), kShortIni);
    writeFile(d.file("p.aux"), kPropanal);
    std::vector<std::string> arguments = {"-c", std::string("exec \"$0\" \"$@\" ") + c.redirection,
                                          tabrixProgram()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunOptions options;
    options.workingDirectory = d.path();
    const RunResult result = runProgram("/bin/sh", arguments, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name;
    EXPECT_EQ(result.standardError, c.standardError) << c.name;
    EXPECT_EQ(exists(d.file("all.mgx")) ? readFile(d.file("all.mgx")) : "", c.table) << c.name;
  }
}

// Control characters in names reach no terminal: a name that would set the
// terminal's title and clear its screen is shown escaped, in messages and
// warnings alike, wherever the name comes from.
TEST(EscapedNames, SetNoTitleAndClearNoScreen) {
  const std::string evil = "\x1b]0;PWNED\a\x1b[2J.aux";
  const std::string shown = "\\033]0;PWNED\\007\\033[2J.aux";
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), kShortIni);
  RunResult result = runTabrix(d, {evil});
  EXPECT_EQ(result.exitStatus, 1);
  // Windows takes no such name, whose "[" makes it a pattern there.
  EXPECT_EQ(result.standardError,
            windowsTarget() ? "Tabrix: No file matches '" + shown + "'\n"
                            : "Tabrix: AUX file '" + shown + "' does not exist\n");

  if (windowsTarget()) return;  // no pseudo-terminal there
  writeFile(d.file("runs.tar"),
            makeArchive(ArchiveFormat::Tar, {{"a.aux", kPropanal}, {evil, "no molecule\n"}}));
  RunOptions onTerminal;
  onTerminal.standardErrorOnTerminal = true;
  result = runTabrix(d, {"-o", "all.mgx", "runs.tar"}, onTerminal);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.terminal,
            "Tabrix: warning: AUX file 'runs.tar:" + shown +
                "' holds no\n  molecule block (no line with \"START OF KYRAL FILE\")\n");
  EXPECT_EQ(readFile(d.file("all.mgx")), kPropanalRows);
}

}  // namespace
}  // namespace tabrix::testing
