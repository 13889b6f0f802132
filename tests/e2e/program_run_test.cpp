// Whole runs of Tabrix in a fresh working directory: console text, exit
// status, the initialization file and the table file.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/tabrix_program.h"

namespace tabrix::testing {
namespace {

// Runs the program once for each entry of several case lists and compares what the run leaves
// behind: both output streams, the exit status and the files. earlyEnds and normalEnds join the
// lists into two instantiations of one parameterized test, whose body gives every case a fresh
// directory, then calls its setUp, the program and its check in that order. Outcomes that depend
// on permissions, on a removed working directory or on two runs in a row have tests of their own
// after that. The texts read here serve both as input and as the expected result.
const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kPropanalTable = readFile(testData("expected/closed_shell_propanal.template.mgx"));
const std::string kTemplate = readFile(testData("template.ini"));

// One run and what it must leave behind. Cases are written as positional aggregates, so the order
// of the fields matters: to give errors, a case must also give posixOnly. setUp and check may be
// null, which the test body asks before it calls them.
struct RunCase {
  std::string name;
  std::function<void(const TemporaryDirectory&)> setUp;
  std::vector<std::string> arguments;
  // What standard output shows: nothing but what the user asked for.
  std::string output;
  int exitStatus;
  // What must hold in the directory afterwards.
  std::function<void(const TemporaryDirectory&)> check;
  // The case needs a POSIX file kind, name or message (a FIFO, /dev/full,
  // trailing blanks, which Windows drops from names, the system's own
  // reason text).
  bool posixOnly = false;
  // Standard error besides the note of a template just written: every
  // message.
  std::string errors = {};
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ProgramRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRun, ConsoleStatusAndFiles) {
  const RunCase& c = GetParam();
  if (c.posixOnly) TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory directory;
  if (c.setUp) c.setUp(directory);
  // Has to be read after setUp and before the run: only then can a template the run wrote be told
  // from a Tabrix.ini the case brought along.
  const bool hadTemplate = exists(directory.file("Tabrix.ini"));
  const RunResult result = runTabrix(directory, c.arguments);
  EXPECT_EQ(result.standardOutput, c.output);
  // A run that writes the template says so on standard error.
  const bool wroteTemplate = !hadTemplate && exists(directory.file("Tabrix.ini"));
  // The note is expected before all other messages. Since it is added here, a case need not say
  // whether its run writes the template.
  EXPECT_EQ(result.standardError, (wroteTemplate ? kTemplateNote : "") + c.errors);
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  // EXPECT does not end the test, so the files are checked even when the console text or the
  // status was wrong.
  if (c.check) c.check(directory);
}

void propanalAs(const TemporaryDirectory& d, const std::string& name) {
  writeFile(d.file(name), kPropanal);
}

void expectTemplateWritten(const TemporaryDirectory& d) {
  EXPECT_EQ(readFile(d.file("Tabrix.ini")), kTemplate);
}

// The lower-case word must not count as the START line, although a property and STOP follow as
// usual.
const std::string kIniWithoutStart = " a start in lower case\r\n  NAME\r\n STOP\r\n";

// Runs that end early for their aux files.
std::vector<RunCase> inputsThatEndTheRun() {
  // Lets a case state its bare message and leaves the form of a console line to messageLines.
  const auto says = [](const std::string& message) { return messageLines({message}); };
  return {
      {"NoArgumentShowsUsageAndWritesTheTemplate", nullptr, {}, "", 1, expectTemplateWritten,
       false, kUsageText + kTryHelpLine},
      {"MissingAuxFile", nullptr, {"x.aux"}, "", 1,
       [](auto& d) { EXPECT_FALSE(exists(d.file("x.mgx"))); }, false,
       says("AUX file 'x.aux' does not exist")},
      {"MissingAuxFileNamedOutsideTheAnsiCodePage", nullptr, {"\xCE\xA9mega_\xC3\xA9.aux"}, "", 1,
       nullptr, false, says("AUX file '\xCE\xA9mega_\xC3\xA9.aux' does not exist")},
      // A name is used as given: "x.aux   " is not x.aux.
      {"NameWithTrailingBlanksIsNotTheNameWithout", [](auto& d) { propanalAs(d, "x.aux"); },
       {"x.aux   "}, "", 1,
       [](auto& d) {
         // Neither the table that x.aux would get nor one that keeps the blanks in its name may
         // appear.
         EXPECT_FALSE(exists(d.file("x.mgx")));
         EXPECT_FALSE(exists(d.file("x.mgx   ")));
       },
       true, says("AUX file 'x.aux   ' does not exist")},
      {"AuxFileIsADirectory", [](auto& d) { mkdir(d.file("d.aux").c_str(), 0755); }, {"d.aux"}, "",
       1, [](auto& d) { EXPECT_FALSE(exists(d.file("d.mgx"))); }, false,
       says("The folder 'd.aux' holds no AUX file (*.aux, compressed or in an archive), nor do "
            "its subfolders")},
      {"AuxFileIsADirectoryNamedWithASlash", [](auto& d) { mkdir(d.file("runs").c_str(), 0755); },
       {"runs/"}, "", 1, [](auto& d) { EXPECT_FALSE(exists(d.file("runs/.mgx"))); }, false,
       says("The folder 'runs/' holds no AUX file (*.aux, compressed or in an archive), nor do "
            "its subfolders")},
      {"EmptyAuxFile", [](auto& d) { writeFile(d.file("e.aux"), ""); }, {"e.aux"}, "", 1,
       [](auto& d) { EXPECT_FALSE(exists(d.file("e.mgx"))); }, false,
       says("AUX file 'e.aux' exists, but does not contain any lines")},
      {"AuxFileIsAFifoWhoseWriterSendsNothing",
       [](auto& d) {
         mkfifo(d.file("f.aux").c_str(), 0644);
         // Opening one end of a FIFO waits for the other, and the program starts only after setUp
         // has returned, so the writer needs a thread of its own. It is detached and outlives this
         // call, which is why it holds a copy of the path and not a reference to d.
         std::thread([fifo = d.file("f.aux")] { writeFifoWhenRead(fifo, ""); }).detach();
       },
       {"f.aux"}, "", 1, nullptr, true,
       says("AUX file 'f.aux' exists, but does not contain any lines")},
  };
}

// Runs that end early for their tables.
std::vector<RunCase> tablesThatEndTheRun() {
  const auto says = [](const std::string& message) { return messageLines({message}); };
  return {
      {"TableNameIsADirectory",
       [](auto& d) {
         // The table of t.aux would be t.mgx, and that name is already taken by a folder.
         propanalAs(d, "t.aux");
         mkdir(d.file("t.mgx").c_str(), 0755);
       },
       {"t.aux"}, "", 1, nullptr, false, says("The output file 't.mgx' is a directory")},
      {"OutputIsADirectory",
       [](auto& d) {
         // A folder given to -o is refused; no table is put inside it.
         propanalAs(d, "t.aux");
         mkdir(d.file("outdir").c_str(), 0755);
       },
       {"-o", "outdir", "t.aux"}, "", 1, nullptr, false,
       says("The output file 'outdir' is a directory")},
      {"ArgumentEndingInMgxWouldOverwriteTheAuxFile", [](auto& d) { propanalAs(d, "r.mgx"); },
       {"r.mgx"}, "", 1, [](auto& d) { EXPECT_EQ(readFile(d.file("r.mgx")), kPropanal); }, false,
       says("The output file 'r.mgx' is the AUX file itself; nothing was written")},
      {"TableNameLinkedToTheAuxFile",
       [](auto& d) {
         propanalAs(d, "s.aux");
         // The names differ but lead to the same file, so writing the table would destroy the
         // input; check makes sure the input is still whole. The link's target is relative to the
         // folder the link is in. A failed ASSERT leaves only this lambda, and the run still
         // follows.
         ASSERT_EQ(symlink("s.aux", d.file("s.mgx").c_str()), 0);
       },
       {"s.aux"}, "", 1, [](auto& d) { EXPECT_EQ(readFile(d.file("s.aux")), kPropanal); }, false,
       says("The output file 's.mgx' is the AUX file itself; nothing was written")},
      {"TableFileOnAFullDisk",
       [](auto& d) {
         propanalAs(d, "full.aux");
         // Writes to the Linux device /dev/full fail with "No space left on device", so the link
         // gives the table a full disk without filling one.
         ASSERT_EQ(symlink("/dev/full", d.file("full.mgx").c_str()), 0);
       },
       {"full.aux"}, "", 1, [](auto& d) { EXPECT_EQ(readFile(d.file("full.aux")), kPropanal); },
       true, says("The output file 'full.mgx' could not be written: No space left on device")},
  };
}

// Runs that end early for their initialization files.
std::vector<RunCase> initializationFilesThatEndTheRun() {
  const auto says = [](const std::string& message) { return messageLines({message}); };
  return {
      {"InitializationFileWithoutStart",
       [](auto& d) {
         writeFile(d.file("Tabrix.ini"), kIniWithoutStart);
         propanalAs(d, "p.aux");
       },
       {"p.aux"}, "", 1,
       [](auto& d) {
         // A faulty initialization file stays as the user wrote it and is not replaced by the
         // template.
         EXPECT_EQ(readFile(d.file("Tabrix.ini")), kIniWithoutStart);
         EXPECT_FALSE(exists(d.file("p.mgx")));
       },
       false, says("The initialization file 'Tabrix.ini' has no START line")},
      {"InitializationFileWithoutStopComesBeforeTheArgumentCount",
       [](auto& d) { writeFile(d.file("Tabrix.ini"), " START\r\n  NAME\r\n"); }, {}, "", 1,
       nullptr, false,
       says("The initialization file 'Tabrix.ini' has no STOP line after its START line")},
      {"InitializationFileIsADirectory", [](auto& d) { mkdir(d.file("Tabrix.ini").c_str(), 0755); },
       {"p.aux"}, "", 1, nullptr, true,
       says("The initialization file 'Tabrix.ini' cannot be read: Is a directory")},
      // Read without end, /dev/zero would hang the run or fill the memory.
      {"InitializationFileIsALinkToDevZero",
       [](auto& d) {
         propanalAs(d, "p.aux");
         ASSERT_EQ(symlink("/dev/zero", d.file("Tabrix.ini").c_str()), 0);
       },
       {"p.aux"}, "", 1, [](auto& d) { EXPECT_FALSE(exists(d.file("p.mgx"))); }, true,
       says("The initialization file 'Tabrix.ini' is not a text file: it holds a NUL byte")},
      // Notepad's "Unicode": UTF-16 with its byte order mark.
      {"InitializationFileInUtf16",
       [](auto& d) {
         propanalAs(d, "p.aux");
         // FF FE is the byte order mark of little-endian UTF-16. Each ASCII character then follows
         // as itself and a zero byte, so "S" is written as 53 00.
         std::string utf16 = "\xFF\xFE";
         // The braces pass a list of two characters, which keeps the zero; as a C string the text
         // would end there.
         for (const char c : std::string(" START\r\n NAME\r\n STOP\r\n")) utf16.append({c, '\0'});
         writeFile(d.file("Tabrix.ini"), utf16);
       },
       {"p.aux"}, "", 1, [](auto& d) { EXPECT_FALSE(exists(d.file("p.mgx"))); }, true,
       says("The initialization file 'Tabrix.ini' is not a text file: it holds a NUL byte; it "
            "looks like UTF-16 text (Notepad's \"Unicode\"): save it as UTF-8")},
  };
}

// A new list of early ends runs only once it is named in this loop.
std::vector<RunCase> earlyEnds() {
  std::vector<RunCase> cases;
  // Takes a copy of each list, because the elements of a braced list are const and the cases could
  // not be moved out of them.
  for (std::vector<RunCase> part : {inputsThatEndTheRun(), tablesThatEndTheRun(), initializationFilesThatEndTheRun()}) {
    for (RunCase& c : part) cases.push_back(std::move(c));
  }
  return cases;
}

// The name field becomes the last part of the test's name, so within one instantiation it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EarlyEnd, ProgramRun, ::testing::ValuesIn(earlyEnds()),
                         [](const auto& info) { return info.param.name; });

// Runs that convert, and the names of their tables.
std::vector<RunCase> tableNamesOfNormalRuns() {
  return {
      {"ConvertsWithTheTemplate", [](auto& d) { propanalAs(d, "propanal.aux"); },
       {"propanal.aux"}, "", 0,
       [](auto& d) {
         // With no Tabrix.ini there, one run both writes the template and converts with its
         // columns.
         expectTemplateWritten(d);
         EXPECT_EQ(readFile(d.file("propanal.mgx")), kPropanalTable);
       }},
      // The name as given, trailing blanks and all; the extension "aux  "
      // gives way to .mgx.
      {"ANameWithTrailingBlanksIsUsedAsGiven", [](auto& d) { propanalAs(d, "b.aux  "); },
       {"b.aux  "}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("b.mgx")), kPropanalTable); }, true},
      {"ANameWithoutExtensionGetsMgxAdded", [](auto& d) { propanalAs(d, "ab"); }, {"ab"}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("ab.mgx")), kPropanalTable); }},
      {"TheExtensionIsReplacedWhateverItIs", [](auto& d) { propanalAs(d, "run1.out"); },
       {"run1.out"}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("run1.mgx")), kPropanalTable); }},
      {"ArgumentLongerThan120Characters",
       [](auto& d) {
         // Makes four nested folders with names of 40 letters, from a to d. With three slashes
         // between them and "/long.aux" the argument has 160 + 3 + 9 = 172 characters.
         std::string path = d.path();
         for (int i = 0; i < 4; ++i) {
           path += "/" + std::string(40, static_cast<char>('a' + i));
           // mkdir makes a single level, so each folder must exist before the next one is added.
           mkdir(path.c_str(), 0755);
         }
         // Cuts off the directory and its slash, because propanalAs wants a name relative to d.
         propanalAs(d, path.substr(d.path().size() + 1) + "/long.aux");
       },
       {std::string(40, 'a') + "/" + std::string(40, 'b') + "/" + std::string(40, 'c') + "/" +
        std::string(40, 'd') + "/long.aux"},
       "", 0,
       [](auto& d) {
         // The table belongs beside its input in the deepest folder, under a name that is not
         // shortened.
         EXPECT_EQ(readFile(d.file(std::string(40, 'a') + "/" + std::string(40, 'b') + "/" +
                                   std::string(40, 'c') + "/" + std::string(40, 'd') +
                                   "/long.mgx")),
                   kPropanalTable);
       }},
      // Windows: a name outside the ANSI code page must reach the file
      // functions as typed.
      {"NameOutsideTheAnsiCodePage", [](auto& d) { propanalAs(d, "\xCE\xA9mega_\xC3\xA9.aux"); },
       {"\xCE\xA9mega_\xC3\xA9.aux"}, "", 0,
       [](auto& d) {
         // The escapes are the UTF-8 bytes of a capital omega and an e with an acute accent; the
         // table's name must keep both.
         EXPECT_EQ(readFile(d.file("\xCE\xA9mega_\xC3\xA9.mgx")), kPropanalTable);
       }},
  };
}

// Runs that convert whatever the initialization file selects.
std::vector<RunCase> initializationFilesOfNormalRuns() {
  return {
      {"InitializationFileLinesThatSelectNothingAreNamed",
       [](auto& d) {
         propanalAs(d, "t.aux");
         // Of the six lines only the third, DIPOL, is reported: the empty fourth line and the
         // fifth, which begins with a star, select nothing without a warning. NAME is left as the
         // only column.
         writeFile(d.file("Tabrix.ini"), " START\r\n  NAME\r\n  DIPOL\r\n\r\n* off\r\n STOP\r\n");
       },
       {"t.aux"}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("t.mgx")), "NAME\r\n-\r\nPropanal\r\n"); }, false,
       "Tabrix: warning: line 3 of Tabrix.ini selects no property: '  DIPOL'; did you mean "
       "'DIPOLE'?\n"},
      {"InitializationFileThatSelectsNothing",
       [](auto& d) {
         propanalAs(d, "t.aux");
         // The star switches the only property off. The table still has its two header lines and
         // one row for the molecule, each of them empty, hence three line ends.
         writeFile(d.file("Tabrix.ini"), " START\r\n* NAME\r\n STOP\r\n");
       },
       {"t.aux"}, "", 0, [](auto& d) { EXPECT_EQ(readFile(d.file("t.mgx")), "\r\n\r\n\r\n"); },
       false, "Tabrix: warning: Tabrix.ini selects no property: the table's lines will be empty\n"},
      {"InitializationFileWithALineOfManyMegabytes",
       [](auto& d) {
         propanalAs(d, "t.aux");
         // The first line has 64 << 20 = 67,108,864 letters and then " START NAME"; the whole
         // template follows. The expected table is the template's own, so the long line may change
         // no column and bring no message.
         writeFile(d.file("Tabrix.ini"), std::string(64u << 20, 'x') + " START NAME\n" + kTemplate);
       },
       {"t.aux"}, "", 0, [](auto& d) { EXPECT_EQ(readFile(d.file("t.mgx")), kPropanalTable); }},
  };
}

// Runs of aux files that hold no molecule, and runs that convert nothing.
std::vector<RunCase> inputsWithoutMolecules() {
  return {
      {"NoMoleculesWritesNothingAndEmptiesAnOldTable",
       [](auto& d) {
         // The second line holds the words of a block's start behind two blanks, and the case
         // expects it not to open a block.
         writeFile(d.file("n.aux"), " START OF KYRAL PROGRAM\n  START OF KYRAL FILE\n");
         // The old text shows that the table is emptied, not left as it was, when there is no
         // molecule to write.
         writeFile(d.file("n.mgx"), "an old table\r\n");
       },
       {"n.aux"}, "", 0, [](auto& d) { EXPECT_EQ(readFile(d.file("n.mgx")), ""); }, false,
       "Tabrix: warning: AUX file 'n.aux' holds no molecule block (no line with \"START OF KYRAL "
       "FILE\")\n"},
      {"DoublyCompressedFileHoldsNoMolecule",
       [](auto& d) {
         // A gzip file of a gzip file: decompressed once, it still looks
         // compressed.
         writeFile(d.file("z.aux"), readFile(testData("compressed/twice.aux.gz")));
       },
       {"z.aux"}, "", 0, nullptr, false,
       "Tabrix: warning: AUX file 'z.aux' holds no molecule block (no line with \"START OF KYRAL "
       "FILE\"); it looks like a gzip-compressed file\n"},
      {"Utf16FileHoldsNoMolecule",
       [](auto& d) {
         std::string text = "\xff\xfe";
         // The zero after each letter keeps the line from matching, although it reads as a block's
         // start. The braces build a string of exactly two characters, zero included.
         for (const char c : std::string(" START OF KYRAL FILE\n")) text += std::string{c, '\0'};
         writeFile(d.file("u.aux"), text);
       },
       {"u.aux"}, "", 0, nullptr, false,
       "Tabrix: warning: AUX file 'u.aux' holds no molecule block (no line with \"START OF KYRAL "
       "FILE\"); it looks like UTF-16 text, not the plain text of an aux file\n"},
      {"HelpShowsUsageAndOptionsWithoutPauseOrFiles", nullptr, {"--help"}, kHelpText, 0,
       [](auto& d) { EXPECT_FALSE(exists(d.file("Tabrix.ini"))); }},
      {"ShortHelp", nullptr, {"-h"}, kHelpText, 0, nullptr},
      {"Version", nullptr, {"--version"}, "Tabrix " TABRIX_VERSION "\n", 0, nullptr},
  };
}

// As with earlyEnds, a new list runs only when it is named here.
std::vector<RunCase> normalEnds() {
  std::vector<RunCase> cases;
  for (std::vector<RunCase> part : {tableNamesOfNormalRuns(), initializationFilesOfNormalRuns(), inputsWithoutMolecules()}) {
    for (RunCase& c : part) cases.push_back(std::move(c));
  }
  return cases;
}

// The prefix must differ from EarlyEnd, since both instantiate the same test.
INSTANTIATE_TEST_SUITE_P(NormalEnd, ProgramRun, ::testing::ValuesIn(normalEnds()),
                         [](const auto& info) { return info.param.name; });

// Permission bits do not stop root, so these cases check what the system
// decides: the run either converts or names the file and the reason.
TEST(ProgramRunPermissions, UnreadableAuxFile) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  propanalAs(d, "u.aux");
  chmod(d.file("u.aux").c_str(), 0);
  // The program runs as a child with the same user, so the answer the test gets here holds for the
  // run too.
  const bool readable = access(d.file("u.aux").c_str(), R_OK) == 0;
  const RunResult result = runTabrix(d, {"u.aux"});
  if (readable) {
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(d.file("u.mgx")), kPropanalTable);
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              messageLines({"AUX file 'u.aux' cannot be opened: Permission denied"}));
    // An input that cannot be opened must not leave an empty table behind.
    EXPECT_FALSE(exists(d.file("u.mgx")));
  }
}

TEST(ProgramRunPermissions, ReadOnlyTableFile) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  propanalAs(d, "w.aux");
  writeFile(d.file("w.mgx"), "kept\r\n");
  chmod(d.file("w.mgx").c_str(), 0444);
  // Asked before the run, while the old table is still in place; root gets a yes in spite of the
  // read-only bits.
  const bool writable = access(d.file("w.mgx").c_str(), W_OK) == 0;
  const RunResult result = runTabrix(d, {"w.aux"});
  if (writable) {
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(d.file("w.mgx")), kPropanalTable);
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              messageLines({"The output file 'w.mgx' cannot be opened: Permission denied"}));
    // The refusal has to come before anything is cut or overwritten, so the old table is kept
    // whole.
    EXPECT_EQ(readFile(d.file("w.mgx")), "kept\r\n");
  }
  // The input must be unchanged in both outcomes.
  EXPECT_EQ(readFile(d.file("w.aux")), kPropanal);
}

// A working directory that has been removed takes no new file, whoever
// runs the test: Tabrix.ini cannot be created there.
TEST(ProgramRunPermissions, AFolderThatTakesNoFileStillConverts) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  propanalAs(d, "p.aux");
  // Table, input and columns file are named through d, because a name relative to the working
  // directory would lead nowhere once that is gone.
  const std::string gone = d.file("gone");
  const std::string table = d.file("p.mgx");
  const std::string aux = d.file("p.aux");
  const std::string columns = d.file("columns.ini");
  writeFile(columns, " START\r\n  NUM\r\n  NAME\r\n STOP\r\n");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string errors;
    // The text the table must hold, whereas the variable of the same name outside is the table's
    // path.
    std::string table;
  };
  const std::vector<Case> cases = {
      // Without Tabrix.ini, a warning, and the template's columns.
      {"no Tabrix.ini", {"-o", table, aux},
       messageLines({"warning: the initialization file 'Tabrix.ini' cannot be created: No such "
                     "file or directory; the template's columns are used"}),
       kPropanalTable},
      {"columns on the command line", {"-c", "num,name", "-o", table, aux}, "",
       "NUM\tNAME\r\n-\t-\r\n1\tPropanal\r\n"},
      {"another initialization file", {"--ini", columns, "-o", table, aux}, "",
       "NUM\tNAME\r\n-\t-\r\n1\tPropanal\r\n"},
  };
  for (const Case& c : cases) {
    // Made again for each case, because the run before has had it removed.
    mkdir(gone.c_str(), 0755);
    RunOptions options;
    options.workingDirectory = gone;
    options.removeWorkingDirectory = true;
    const RunResult result = runProgram(tabrixProgram(), c.arguments, options);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    // Only the first case expects a warning: with -c or --ini the columns come from elsewhere, and
    // a Tabrix.ini that cannot be created is not mentioned.
    EXPECT_EQ(result.standardError, c.errors) << c.name;
    // All cases write to the same path, each over the table of the one before.
    EXPECT_EQ(readFile(table), c.table) << c.name;
  }
}

TEST(ProgramRunTypical, ThreeMoleculesWithTheTemplate) {
  TemporaryDirectory d;
  writeFile(d.file("water.aux"), readFile(testData("fixtures/multi_three_jobs.aux")));
  // Besides converting, this run writes the Tabrix.ini that is edited below.
  const RunResult first = runTabrix(d, {"water.aux"});
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.standardOutput, "");
  EXPECT_EQ(readFile(d.file("water.mgx")),
            "NAME\tCOMMENT\r\n-\t-\r\n2-Butene\tjob 1\r\nPyridazine\tjob 2\r\n"
            "Propyl radical\tjob 3\r\n");
  // A second run reads the user's edits: NUM switched on and moved to the end.
  std::string ini = readFile(d.file("Tabrix.ini"));
  // Must match the template's line to the byte, with the blank before its line end. Otherwise find
  // gives npos and erase throws std::out_of_range, so a reworded template line fails the test
  // here.
  const std::string numLine =
      "* NUM                          = The number of the molecules (the first molecule is "
      "number 1) \r\n";
  ini.erase(ini.find(numLine), numLine.size());
  // Put directly before STOP, NUM becomes the last selected property. The columns follow the order
  // of the lines, so it must also be the last column.
  ini.insert(ini.find(" STOP"), "  NUM\r\n");
  writeFile(d.file("Tabrix.ini"), ini);
  EXPECT_EQ(runTabrix(d, {"water.aux"}).exitStatus, 0);
  // NUM counts the molecules of the file from 1, so the three rows end in 1, 2 and 3.
  EXPECT_EQ(readFile(d.file("water.mgx")),
            "NAME\tCOMMENT\tNUM\r\n-\t-\t-\r\n2-Butene\tjob 1\t1\r\nPyridazine\tjob 2\t2\r\n"
            "Propyl radical\tjob 3\t3\r\n");
}

}  // namespace
}  // namespace tabrix::testing
