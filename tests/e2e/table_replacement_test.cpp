// The table file is replaced only by a run that succeeds: a run that fails
// (an input that fails, a refusal, a signal) leaves the old table (or no
// table), every input and no temporary file behind, whatever the table is
// (hard-linked, in a folder that takes no new file, of a name as long as a
// name can be), and a table that is a link, a FIFO or a device is written
// where it points.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/tabrix_program.h"
#include "support/sanitizers.h"
#include "support/archive.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kPropanalTable = readFile(testData("expected/closed_shell_propanal.template.mgx"));
const std::string kOldTable = "an old table\r\n";

// The names in a directory, hidden ones included.
struct FailingRun {
  std::string name;
  std::string aux;  // the aux file's bytes; empty for none at all
  std::string message;
  bool posixOnly = false;
};

void PrintTo(const FailingRun& c, std::ostream* out) { *out << c.name; }

class FailedRun : public ::testing::TestWithParam<FailingRun> {};

TEST_P(FailedRun, KeepsTheOldTableAndLeavesNothingBehind) {
  const FailingRun& c = GetParam();
  if (c.posixOnly) TABRIX_SKIP_ON_WINDOWS_TARGET();
  for (const bool oldTable : {true, false}) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), readFile(testData("template.ini")));
    if (c.name == "AuxFileIsAFifoWhoseWriterSendsNothing") {
      mkfifo(d.file("a.aux").c_str(), 0644);
    } else {
      writeFile(d.file("a.aux"), c.aux);
    }
    if (oldTable) writeFile(d.file("a.mgx"), kOldTable);
    const std::vector<std::string> before = namesIn(d.path());
    RunOptions options;
    if (c.name == "AuxFileIsAFifoWhoseWriterSendsNothing") {
      options.whileRunning = [&](int) { EXPECT_TRUE(writeFifoWhenRead(d.file("a.aux"), "")); };
    }
    const RunResult result = runTabrix(d, {"a.aux"}, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, messageLines({c.message}));
    EXPECT_EQ(namesIn(d.path()), before) << "old table: " << oldTable;
    if (oldTable) {
      EXPECT_EQ(readFile(d.file("a.mgx")), kOldTable);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRun,
    ::testing::Values(
        FailingRun{"EmptyAuxFile", "", "AUX file 'a.aux' exists, but does not contain any lines"},
        FailingRun{"AuxFileIsAFifoWhoseWriterSendsNothing", "",
                   "AUX file 'a.aux' exists, but does not contain any lines", true}),
    [](const auto& info) { return info.param.name; });

// A run that fails part way, after it began to write the new table.
struct LimitedRun {
  std::string name;
  std::string aux;
  unsigned long long addressSpaceLimit;
  unsigned long long fileSizeLimit;
  std::string message;
};

TEST(TableReplacement, ARunThatFailsPartWayKeepsTheOldTable) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  // Many molecules make a table larger than 16 KB.
  std::string many;
  while (many.size() < (4u << 20)) many += kPropanal;
  const std::vector<LimitedRun> cases = {
      {"a table larger than the file size limit", many, 0, 16384,
       "The output file 'a.mgx' could not be written: File too large"},
  };
  for (const LimitedRun& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
    writeFile(d.file("a.aux"), c.aux);
    writeFile(d.file("a.mgx"), kOldTable);
    RunOptions limits;
    limits.addressSpaceLimit = c.addressSpaceLimit;
    limits.fileSizeLimit = c.fileSizeLimit;
    const RunResult result = runTabrix(d, {"a.aux"}, limits);
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(result.standardError, messageLines({c.message})) << c.name;
    EXPECT_TRUE(readFile(d.file("a.mgx")) == kOldTable) << c.name;
    EXPECT_EQ(namesIn(d.path()), (std::vector<std::string>{"Tabrix.ini", "a.aux", "a.mgx"}))
        << c.name;
  }
}

// A block of a stream larger than memory converts within it: a compressed
// block of millions of key lines (96 MB, which held whole with the index
// of its lines took more than 400 MB) goes to a temporary file as it
// passes, and gives the row its plain file gives.
TEST(TableReplacement, AStreamBlockLargerThanMemoryConverts) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
#ifdef TABRIX_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#endif
  std::string keyLines = " START OF KYRAL FILE\n TITLE=\"many key lines\"\n";
  while (keyLines.size() < (96u << 20)) keyLines += "AB\nAB\nAB\nAB\nAB\nAB\nAB\nAB\n";
  keyLines += " HEAT_OF_FORMATION:KCAL/MOL=-0.448289D+02\n END OF KYRAL FILE\n";
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  writeFile(d.file("plain.aux"), keyLines);
  writeFile(d.file("a.aux"), compress(Compressor::Gzip, keyLines));
  ASSERT_EQ(runTabrix(d, {"-o", "plain.mgx", "plain.aux"}).exitStatus, 0);
  RunOptions limits;
  limits.addressSpaceLimit = 400u << 20;
  const RunResult result = runTabrix(d, {"-o", "a.mgx", "a.aux"}, limits);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  std::string plain = readFile(d.file("plain.mgx"));
  for (std::size_t at = plain.find("plain.aux"); at != std::string::npos; at = plain.find("plain.aux")) {
    plain.replace(at, 9, "a.aux");
  }
  EXPECT_TRUE(readFile(d.file("a.mgx")) == plain);
}

TEST(TableReplacement, ASuccessfulRunReplacesTheOldTableAndKeepsItsPermissions) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("p.aux"), kPropanal);
  writeFile(d.file("p.mgx"), kOldTable);
  chmod(d.file("p.mgx").c_str(), 0640);
  const RunResult result = runTabrix(d, {"p.aux"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(d.file("p.mgx")), kPropanalTable);
  struct stat info {};
  ASSERT_EQ(stat(d.file("p.mgx").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(d.path()), (std::vector<std::string>{"Tabrix.ini", "p.aux", "p.mgx"}));
}

TEST(TableReplacement, ALinkIsWrittenThroughToItsTarget) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("p.aux"), kPropanal);
  mkdir(d.file("tables").c_str(), 0755);
  writeFile(d.file("tables/kept.mgx"), kOldTable);
  ASSERT_EQ(symlink("tables/kept.mgx", d.file("p.mgx").c_str()), 0);
  ASSERT_EQ(symlink("missing.mgx", d.file("q.mgx").c_str()), 0);  // a link to no file yet
  writeFile(d.file("q.aux"), kPropanal);
  EXPECT_EQ(runTabrix(d, {"p.aux"}).exitStatus, 0);
  EXPECT_EQ(runTabrix(d, {"q.aux"}).exitStatus, 0);
  struct stat info {};
  ASSERT_EQ(lstat(d.file("p.mgx").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(readFile(d.file("tables/kept.mgx")), kPropanalTable);
  EXPECT_EQ(readFile(d.file("missing.mgx")), kPropanalTable);
  EXPECT_EQ(namesIn(d.file("tables")), (std::vector<std::string>{"kept.mgx"}));
}

TEST(TableReplacement, AFifoIsWrittenDirectly) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("p.aux"), kPropanal);
  ASSERT_EQ(mkfifo(d.file("p.mgx").c_str(), 0644), 0);
  std::string received;
  std::thread reader([&] { received = readFile(d.file("p.mgx")); });
  const RunResult result = runTabrix(d, {"p.aux"});
  reader.join();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(received, kPropanalTable);
}

}  // namespace
}  // namespace tabrix::testing
