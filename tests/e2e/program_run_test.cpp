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

const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kPropanalTable = readFile(testData("expected/closed_shell_propanal.template.mgx"));
const std::string kTemplate = readFile(testData("template.ini"));

struct RunCase {
  std::string name;
  std::function<void(const TemporaryDirectory&)> setUp;
  std::vector<std::string> arguments;
  std::string console;
  int exitStatus;
  // What must hold in the directory afterwards.
  std::function<void(const TemporaryDirectory&)> check;
  // The case needs a POSIX file kind or message (a FIFO, /dev/full, the
  // system's own reason text).
  bool posixOnly = false;
  // Standard error besides the note of a template just written.
  std::string errors = {};
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ProgramRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRun, ConsoleStatusAndFiles) {
  const RunCase& c = GetParam();
  if (c.posixOnly) TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory directory;
  if (c.setUp) c.setUp(directory);
  const bool hadTemplate = exists(directory.file("Tabrix.ini"));
  const RunResult result = runTabrix(directory, c.arguments);
  EXPECT_EQ(result.standardOutput, c.console);
  // A run that writes the template says so on standard error.
  const bool wroteTemplate = !hadTemplate && exists(directory.file("Tabrix.ini"));
  EXPECT_EQ(result.standardError, (wroteTemplate ? kTemplateNote : "") + c.errors);
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  // An early end pauses before it exits; --help and --version do not.
  if (c.exitStatus != 0) {
    EXPECT_GE(result.seconds, kPauseSeconds);
  }
  if (c.check) c.check(directory);
}

void propanalAs(const TemporaryDirectory& d, const std::string& name) {
  writeFile(d.file(name), kPropanal);
}

void expectTemplateWritten(const TemporaryDirectory& d) {
  EXPECT_EQ(readFile(d.file("Tabrix.ini")), kTemplate);
}

const std::string kIniWithoutStart = " a start in lower case\r\n  NAME\r\n STOP\r\n";

std::vector<RunCase> earlyEnds() {
  return {
      {"NoArgumentShowsUsageAndWritesTheTemplate", nullptr, {}, kUsageText, 1,
       expectTemplateWritten},
      {"MissingAuxFile", nullptr, {"x.aux"}, "  AUX file 'x.aux' does not exist\n", 1,
       [](auto& d) { EXPECT_FALSE(exists(d.file("x.mgx"))); }},
      {"MissingAuxFileNamedOutsideTheAnsiCodePage", nullptr, {"\xCE\xA9mega_\xC3\xA9.aux"},
       "  AUX file '\xCE\xA9mega_\xC3\xA9.aux' does not exist\n", 1, nullptr},
      {"MissingAuxFileNamedWithoutTrailingBlanks", nullptr, {"x.aux   "},
       "  AUX file 'x.aux' does not exist\n", 1, nullptr},
      {"AuxFileIsADirectory", [](auto& d) { mkdir(d.file("d.aux").c_str(), 0755); }, {"d.aux"},
       "  AUX file 'd.aux' exists, but is not available for reading\n", 1,
       [](auto& d) { EXPECT_FALSE(exists(d.file("d.mgx"))); }},
      {"EmptyAuxFile", [](auto& d) { writeFile(d.file("e.aux"), ""); }, {"e.aux"},
       "  AUX file 'e.aux' exists, but does not contain any lines\n", 1,
       [](auto& d) { EXPECT_FALSE(exists(d.file("e.mgx"))); }},
      {"AuxFileIsAFifoWhoseWriterSendsNothing",
       [](auto& d) {
         mkfifo(d.file("f.aux").c_str(), 0644);
         std::thread([fifo = d.file("f.aux")] { writeFifoWhenRead(fifo, ""); }).detach();
       },
       {"f.aux"}, "  AUX file 'f.aux' exists, but does not contain any lines\n", 1, nullptr, true},
      {"TableNameIsADirectory",
       [](auto& d) {
         propanalAs(d, "t.aux");
         mkdir(d.file("t.mgx").c_str(), 0755);
       },
       {"t.aux"}, "  The output file 't.mgx' cannot be written to. Is it already in use?\n", 1,
       nullptr},
      {"ArgumentEndingInMgxWouldOverwriteTheAuxFile", [](auto& d) { propanalAs(d, "r.mgx"); },
       {"r.mgx"}, "  The output file 'r.mgx' is the AUX file itself; nothing was written\n", 1,
       [](auto& d) { EXPECT_EQ(readFile(d.file("r.mgx")), kPropanal); }},
      {"TableNameLinkedToTheAuxFile",
       [](auto& d) {
         propanalAs(d, "s.aux");
         ASSERT_EQ(symlink("s.aux", d.file("s.mgx").c_str()), 0);
       },
       {"s.aux"}, "  The output file 's.mgx' is the AUX file itself; nothing was written\n", 1,
       [](auto& d) { EXPECT_EQ(readFile(d.file("s.aux")), kPropanal); }},
      {"TableFileOnAFullDisk",
       [](auto& d) {
         propanalAs(d, "full.aux");
         ASSERT_EQ(symlink("/dev/full", d.file("full.mgx").c_str()), 0);
       },
       {"full.aux"}, "  The output file 'full.mgx' could not be written: No space left on device\n",
       1, [](auto& d) { EXPECT_EQ(readFile(d.file("full.aux")), kPropanal); }, true},
      {"InitializationFileWithoutStart",
       [](auto& d) {
         writeFile(d.file("Tabrix.ini"), kIniWithoutStart);
         propanalAs(d, "p.aux");
       },
       {"p.aux"}, "  The initialization file 'Tabrix.ini' has no START line\n", 1,
       [](auto& d) {
         EXPECT_EQ(readFile(d.file("Tabrix.ini")), kIniWithoutStart);
         EXPECT_FALSE(exists(d.file("p.mgx")));
       }},
      {"InitializationFileWithoutStopComesBeforeTheArgumentCount",
       [](auto& d) { writeFile(d.file("Tabrix.ini"), " START\r\n  NAME\r\n"); }, {},
       "  The initialization file 'Tabrix.ini' has no STOP line after its START line\n", 1,
       nullptr},
      {"InitializationFileIsADirectory", [](auto& d) { mkdir(d.file("Tabrix.ini").c_str(), 0755); },
       {"p.aux"}, "  The initialization file 'Tabrix.ini' cannot be read: Is a directory\n", 1,
       nullptr, true},
      // Read without end, /dev/zero would hang the run or fill the memory.
      {"InitializationFileIsALinkToDevZero",
       [](auto& d) {
         propanalAs(d, "p.aux");
         ASSERT_EQ(symlink("/dev/zero", d.file("Tabrix.ini").c_str()), 0);
       },
       {"p.aux"}, "  The initialization file 'Tabrix.ini' is not a text file: it holds a NUL byte\n",
       1, [](auto& d) { EXPECT_FALSE(exists(d.file("p.mgx"))); }, true},
  };
}

INSTANTIATE_TEST_SUITE_P(EarlyEnd, ProgramRun, ::testing::ValuesIn(earlyEnds()),
                         [](const auto& info) { return info.param.name; });

std::vector<RunCase> normalEnds() {
  return {
      {"ConvertsWithTheTemplate", [](auto& d) { propanalAs(d, "propanal.aux"); },
       {"propanal.aux"}, "", 0,
       [](auto& d) {
         expectTemplateWritten(d);
         EXPECT_EQ(readFile(d.file("propanal.mgx")), kPropanalTable);
       }},
      {"TrailingBlanksOfTheArgumentAreIgnored", [](auto& d) { propanalAs(d, "b.aux"); },
       {"b.aux  "}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("b.mgx")), kPropanalTable); }},
      {"ANameWithoutExtensionGetsMgxAdded", [](auto& d) { propanalAs(d, "ab"); }, {"ab"}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("ab.mgx")), kPropanalTable); }},
      {"TheExtensionIsReplacedWhateverItIs", [](auto& d) { propanalAs(d, "run1.out"); },
       {"run1.out"}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("run1.mgx")), kPropanalTable); }},
      {"NoMoleculesWritesNothingAndEmptiesAnOldTable",
       [](auto& d) {
         writeFile(d.file("n.aux"), " START OF KYRAL PROGRAM\n  START OF KYRAL FILE\n");
         writeFile(d.file("n.mgx"), "an old table\r\n");
       },
       {"n.aux"}, "", 0, [](auto& d) { EXPECT_EQ(readFile(d.file("n.mgx")), ""); }, false,
       "Tabrix: warning: AUX file 'n.aux' holds no molecule block (no line with \"START OF KYRAL "
       "FILE\")\n"},
      {"ArgumentLongerThan120Characters",
       [](auto& d) {
         std::string path = d.path();
         for (int i = 0; i < 4; ++i) {
           path += "/" + std::string(40, static_cast<char>('a' + i));
           mkdir(path.c_str(), 0755);
         }
         propanalAs(d, path.substr(d.path().size() + 1) + "/long.aux");
       },
       {std::string(40, 'a') + "/" + std::string(40, 'b') + "/" + std::string(40, 'c') + "/" +
        std::string(40, 'd') + "/long.aux"},
       "", 0,
       [](auto& d) {
         EXPECT_EQ(readFile(d.file(std::string(40, 'a') + "/" + std::string(40, 'b') + "/" +
                                   std::string(40, 'c') + "/" + std::string(40, 'd') +
                                   "/long.mgx")),
                   kPropanalTable);
       }},
      {"InitializationFileLinesThatSelectNothingAreNamed",
       [](auto& d) {
         propanalAs(d, "t.aux");
         writeFile(d.file("Tabrix.ini"), " START\r\n  NAME\r\n  DIPOL\r\n\r\n* off\r\n STOP\r\n");
       },
       {"t.aux"}, "", 0,
       [](auto& d) { EXPECT_EQ(readFile(d.file("t.mgx")), "NAME\r\n-\r\nPropanal\r\n"); }, false,
       "Tabrix: warning: line 3 of Tabrix.ini selects no property: '  DIPOL'\n"},
      {"InitializationFileThatSelectsNothing",
       [](auto& d) {
         propanalAs(d, "t.aux");
         writeFile(d.file("Tabrix.ini"), " START\r\n* NAME\r\n STOP\r\n");
       },
       {"t.aux"}, "", 0, [](auto& d) { EXPECT_EQ(readFile(d.file("t.mgx")), "\r\n\r\n\r\n"); },
       false, "Tabrix: warning: Tabrix.ini selects no property: the table's lines will be empty\n"},
      {"InitializationFileWithALineOfManyMegabytes",
       [](auto& d) {
         propanalAs(d, "t.aux");
         writeFile(d.file("Tabrix.ini"), std::string(64u << 20, 'x') + " START NAME\n" + kTemplate);
       },
       {"t.aux"}, "", 0, [](auto& d) { EXPECT_EQ(readFile(d.file("t.mgx")), kPropanalTable); }},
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
         for (const char c : std::string(" START OF KYRAL FILE\n")) text += std::string{c, '\0'};
         writeFile(d.file("u.aux"), text);
       },
       {"u.aux"}, "", 0, nullptr, false,
       "Tabrix: warning: AUX file 'u.aux' holds no molecule block (no line with \"START OF KYRAL "
       "FILE\"); it looks like UTF-16 text, not the plain text of an aux file\n"},
      // Windows: a name outside the ANSI code page must reach the file
      // functions as typed.
      {"NameOutsideTheAnsiCodePage", [](auto& d) { propanalAs(d, "\xCE\xA9mega_\xC3\xA9.aux"); },
       {"\xCE\xA9mega_\xC3\xA9.aux"}, "", 0,
       [](auto& d) {
         EXPECT_EQ(readFile(d.file("\xCE\xA9mega_\xC3\xA9.mgx")), kPropanalTable);
       }},
      {"HelpShowsUsageAndOptionsWithoutPauseOrFiles", nullptr, {"--help"}, kHelpText, 0,
       [](auto& d) { EXPECT_FALSE(exists(d.file("Tabrix.ini"))); }},
      {"ShortHelp", nullptr, {"-h"}, kHelpText, 0, nullptr},
      {"Version", nullptr, {"--version"}, "  Tabrix " TABRIX_VERSION "\n", 0, nullptr},
  };
}

INSTANTIATE_TEST_SUITE_P(NormalEnd, ProgramRun, ::testing::ValuesIn(normalEnds()),
                         [](const auto& info) { return info.param.name; });

// Permission bits do not stop root, so these cases check what the system
// decides: the run either converts or names the file and the reason.
TEST(ProgramRunPermissions, UnreadableAuxFile) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  propanalAs(d, "u.aux");
  chmod(d.file("u.aux").c_str(), 0);
  const bool readable = access(d.file("u.aux").c_str(), R_OK) == 0;
  const RunResult result = runTabrix(d, {"u.aux"});
  if (readable) {
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(d.file("u.mgx")), kPropanalTable);
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "  AUX file 'u.aux' cannot be opened: Permission denied\n");
    EXPECT_FALSE(exists(d.file("u.mgx")));
  }
}

TEST(ProgramRunPermissions, ReadOnlyTableFile) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  propanalAs(d, "w.aux");
  writeFile(d.file("w.mgx"), "kept\r\n");
  chmod(d.file("w.mgx").c_str(), 0444);
  const bool writable = access(d.file("w.mgx").c_str(), W_OK) == 0;
  const RunResult result = runTabrix(d, {"w.aux"});
  if (writable) {
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(d.file("w.mgx")), kPropanalTable);
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput,
              "  The output file 'w.mgx' cannot be opened: Permission denied\n");
    EXPECT_EQ(readFile(d.file("w.mgx")), "kept\r\n");
  }
  EXPECT_EQ(readFile(d.file("w.aux")), kPropanal);
}

TEST(ProgramRunPermissions, InitializationFileThatCannotBeCreated) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  // A working directory that has been removed takes no new file, whoever
  // runs the test.
  TemporaryDirectory d;
  const std::string gone = d.file("gone");
  mkdir(gone.c_str(), 0755);
  const RunResult result = runProgram(tabrixProgram(), {"p.aux"}, {gone, true});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "  The initialization file 'Tabrix.ini' cannot be created: No such file or\n"
            "  directory\n");
}

TEST(ProgramRunTypical, ThreeMoleculesWithTheTemplate) {
  TemporaryDirectory d;
  writeFile(d.file("water.aux"), readFile(testData("fixtures/multi_three_jobs.aux")));
  const RunResult first = runTabrix(d, {"water.aux"});
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.standardOutput, "");
  EXPECT_EQ(readFile(d.file("water.mgx")),
            "NAME\tCOMMENT\r\n-\t-\r\n2-Butene\tjob 1\r\nPyridazine\tjob 2\r\n"
            "Propyl radical\tjob 3\r\n");
  // A second run reads the user's edits: NUM switched on and moved to the end.
  std::string ini = readFile(d.file("Tabrix.ini"));
  const std::string numLine =
      "* NUM                          = The number of the molecules (the first molecule is "
      "number 1) \r\n";
  ini.erase(ini.find(numLine), numLine.size());
  ini.insert(ini.find(" STOP"), "  NUM\r\n");
  writeFile(d.file("Tabrix.ini"), ini);
  EXPECT_EQ(runTabrix(d, {"water.aux"}).exitStatus, 0);
  EXPECT_EQ(readFile(d.file("water.mgx")),
            "NAME\tCOMMENT\tNUM\r\n-\t-\t-\r\n2-Butene\tjob 1\t1\r\nPyridazine\tjob 2\t2\r\n"
            "Propyl radical\tjob 3\t3\r\n");
}

}  // namespace
}  // namespace tabrix::testing
