// How Tabrix takes its inputs from the system: a FIFO whose writer comes
// late is waited for.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/tabrix_program.h"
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

}  // namespace
}  // namespace tabrix::testing
