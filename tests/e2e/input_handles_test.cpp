// How Tabrix takes its inputs from the system: a FIFO whose writer comes
// late is waited for, standard input is read from where it stands, and a
// run short of file descriptors reads fewer inputs at a time.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/tabrix_program.h"
#include "support/sanitizers.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kPropanalTable = readFile(testData("expected/closed_shell_propanal.template.mgx"));
const std::string kAllene = readFile(testData("fixtures/symmetric_allene.aux"));
const std::string kAlleneTable = readFile(testData("expected/symmetric_allene.template.mgx"));

void withTemplate(const TemporaryDirectory& d) {
  writeFile(d.file("Tabrix.ini"), readFile(testData("template.ini")));
}

// The rows of a table, without its two header lines.
std::string rowsOf(const std::string& table) {
  return table.substr(table.find("\r\n-\t-\r\n") + 7);
}

struct LateWriter {
  std::string name;
  std::vector<std::string> arguments;
  std::string fifo;   // the FIFO the run reads, which its writer opens late
  std::string bytes;  // what the writer sends
  std::string table;  // the table the run writes, and what it must hold
  std::string expected;
};

void PrintTo(const LateWriter& c, std::ostream* out) { *out << c.name; }

class FifoWithALateWriter : public ::testing::TestWithParam<LateWriter> {};

// The writer opens the FIFO a moment after the run has opened it to read:
// the run waits for it, as cat does, and converts what it sends.
TEST_P(FifoWithALateWriter, IsWaitedFor) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  const LateWriter& c = GetParam();
  TemporaryDirectory d;
  withTemplate(d);
  writeFile(d.file("p.aux"), kPropanal);
  ASSERT_EQ(mkfifo(d.file(c.fifo).c_str(), 0644), 0);
  RunOptions options;
  options.whileRunning = [&](int) {
    EXPECT_TRUE(writeFifoWhenRead(d.file(c.fifo), c.bytes, std::chrono::milliseconds(300)));
  };
  const RunResult result = runTabrix(d, c.arguments, options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
  EXPECT_EQ(readFile(d.file(c.table)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Input, FifoWithALateWriter,
    ::testing::Values(
        LateWriter{"AuxFile", {"f.aux"}, "f.aux", kAllene, "f.mgx", kAlleneTable},
        LateWriter{"AuxFileAfterAnother", {"-o", "all.mgx", "p.aux", "f.aux"}, "f.aux", kAllene,
                   "all.mgx", kPropanalTable + rowsOf(kAlleneTable)},
        LateWriter{"CompressedAuxFile", {"f.aux"}, "f.aux", compress(Compressor::Gzip, kAllene),
                   "f.mgx", kAlleneTable},
        LateWriter{"ListOfFiles", {"--files-from", "list"}, "list", "p.aux\n", "p.mgx",
                   kPropanalTable}),
    [](const auto& info) { return info.param.name; });

struct ReadBefore {
  std::string name;
  bool throughPipe;
  // Shell commands that read the start of standard input before Tabrix
  // runs; $1 is the number of lines of the first molecule.
  std::string before;
  bool compressedRest;  // the rest is the second molecule, gzip-compressed
};

void PrintTo(const ReadBefore& c, std::ostream* out) { *out << c.name; }

class StandardInputReadInPart : public ::testing::TestWithParam<ReadBefore> {};

// (head -n LINES >/dev/null; Tabrix -; cat) < two.aux: Tabrix converts the
// molecules after the lines head took, not the file from its start, and
// leaves nothing it read for cat, as a reader of the whole rest does.
TEST_P(StandardInputReadInPart, IsReadFromWhereItStands) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  const ReadBefore& c = GetParam();
  TemporaryDirectory d;
  withTemplate(d);
  RunOptions options;
  options.workingDirectory = d.path();
  options.standardInput =
      kPropanal + (c.compressedRest ? compress(Compressor::Gzip, kAllene) : kAllene);
  options.standardInputThroughPipe = c.throughPipe;
  const auto lines = std::count(kPropanal.begin(), kPropanal.end(), '\n');
  const RunResult result = runProgram(
      "/bin/sh", {"-c", c.before + "; \"$0\" - && cat", tabrixProgram(), std::to_string(lines)},
      options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, kAlleneTable);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, StandardInputReadInPart,
    ::testing::Values(ReadBefore{"FileAfterHead", false, "head -n \"$1\" >/dev/null", false},
                      ReadBefore{"FileAfterHeadWithACompressedRest", false,
                                 "head -n \"$1\" >/dev/null", true},
                      // A pipe gives what is left in it: read takes one line at a time.
                      ReadBefore{"PipeAfterRead", true,
                                 "i=0; while [ $i -lt \"$1\" ]; do read -r line; i=$((i+1)); done",
                                 false}),
    [](const auto& info) { return info.param.name; });

// Sixty inputs on fifteen threads with twenty file descriptors: the run
// reads fewer inputs at a time rather than fail one that -j 1 converts,
// whether into one table or into a table each, whose temporary files and
// decompressors take descriptors too.
TEST(ShortOfFileDescriptors, TheRunReadsFewerInputsAtATime) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
#ifdef TABRIX_UNDER_ADDRESS_SANITIZER
  // The undefined-behaviour checks open a pipe to test memory they look at;
  // when the run has just used the last descriptor they report an error.
  GTEST_SKIP() << "the sanitizers' own checks need descriptors that the limit leaves none of";
#endif
  for (const bool tableEach : {false, true}) {
    TemporaryDirectory d;
    withTemplate(d);
    std::vector<std::string> arguments = {"-j", "15"};
    if (!tableEach) arguments.insert(arguments.end(), {"-o", "all.mgx"});
    std::string expected = kPropanalTable;
    for (int i = 0; i < 60; ++i) {
      const std::string& aux = i % 2 == 0 ? kPropanal : kAllene;
      const std::string name = "in" + std::to_string(i) + (tableEach ? ".aux.gz" : ".aux");
      writeFile(d.file(name), tableEach ? compress(Compressor::Gzip, aux) : aux);
      arguments.push_back(name);
      if (i > 0) expected += rowsOf(i % 2 == 0 ? kPropanalTable : kAlleneTable);
    }
    RunOptions options;
    options.fileDescriptorLimit = 20;
    const RunResult result = runTabrix(d, arguments, options);
    EXPECT_EQ(result.exitStatus, 0) << tableEach << result.standardError;
    if (!tableEach) {
      EXPECT_EQ(readFile(d.file("all.mgx")), expected);
      continue;
    }
    for (int i = 0; i < 60; ++i) {
      EXPECT_EQ(readFile(d.file("in" + std::to_string(i) + ".mgx")),
                i % 2 == 0 ? kPropanalTable : kAlleneTable)
          << i;
    }
  }
}

// With no descriptor left for a table or an input at all, the message
// gives the system's reason.
TEST(ShortOfFileDescriptors, AFileThatCannotBeOpenedSaysWhy) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
#ifdef TABRIX_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizers' own checks need descriptors that the limit leaves none of";
#endif
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"p.aux"}, std::vector<std::string>{"-o", "all.mgx", "p.aux"}}) {
    TemporaryDirectory d;
    withTemplate(d);
    writeFile(d.file("p.aux"), kPropanal);
    RunOptions options;
    options.fileDescriptorLimit = 4;  // standard input, output and error, and one more
    const RunResult result = runTabrix(d, arguments, options);
    const std::string console = unwrapped(result.standardOutput + result.standardError);
    EXPECT_EQ(result.exitStatus, 1) << console;
    EXPECT_NE(console.find("cannot be opened: Too many open files"), std::string::npos) << console;
    EXPECT_FALSE(exists(d.file("p.mgx")) || exists(d.file("all.mgx")));
  }
}

}  // namespace
}  // namespace tabrix::testing
