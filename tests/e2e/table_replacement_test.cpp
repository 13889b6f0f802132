// The table file is replaced only by a run that succeeds: a run that fails
// leaves the old table (or no table) and no temporary file behind, and a
// table that is a link, a FIFO or a device is written where it points.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/tabrix_program.h"
#include "support/address_sanitizer.h"

namespace tabrix::testing {
namespace {

const std::string kPropanal = readFile(testData("fixtures/closed_shell_propanal.aux"));
const std::string kPropanalTable = readFile(testData("expected/closed_shell_propanal.template.mgx"));
const std::string kOldTable = "an old table\r\n";

// The names in a directory, hidden ones included.
std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct FailingRun {
  std::string name;
  std::string aux;  // the aux file's bytes; empty for none at all
  std::string console;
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
    EXPECT_EQ(result.standardOutput, c.console);
    EXPECT_EQ(namesIn(d.path()), before) << "old table: " << oldTable;
    if (oldTable) {
      EXPECT_EQ(readFile(d.file("a.mgx")), kOldTable);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRun,
    ::testing::Values(
        FailingRun{"EmptyAuxFile", "", "  AUX file 'a.aux' exists, but does not contain any lines\n"},
        FailingRun{"AuxFileIsAFifoWhoseWriterSendsNothing", "",
                   "  AUX file 'a.aux' exists, but does not contain any lines\n", true}),
    [](const auto& info) { return info.param.name; });

// A run that fails part way, after it began to write the new table.
struct LimitedRun {
  std::string name;
  std::string aux;
  unsigned long long addressSpaceLimit;
  unsigned long long fileSizeLimit;
  std::string console;
};

TEST(TableReplacement, ARunThatFailsPartWayKeepsTheOldTable) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  // Many molecules make a table larger than 16 KB; a molecule block of
  // millions of key lines needs more memory than 400 MB.
  std::string many;
  while (many.size() < (4u << 20)) many += kPropanal;
  std::string keyLines = " START OF KYRAL FILE\n";
  while (keyLines.size() < (96u << 20)) keyLines += "AB\nAB\nAB\nAB\nAB\nAB\nAB\nAB\n";
  std::vector<LimitedRun> cases = {
      {"a table larger than the file size limit", many, 0, 16384,
       "  The output file 'a.mgx' could not be written: File too large\n"},
  };
#ifndef TABRIX_UNDER_ADDRESS_SANITIZER
  cases.push_back({"memory runs out", keyLines, 400u << 20, 0,
                   "  There is not enough memory to convert the AUX file 'a.aux'\n"});
#endif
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
    EXPECT_EQ(result.standardOutput, c.console) << c.name;
    EXPECT_TRUE(readFile(d.file("a.mgx")) == kOldTable) << c.name;
    EXPECT_EQ(namesIn(d.path()), (std::vector<std::string>{"Tabrix.ini", "a.aux", "a.mgx"}))
        << c.name;
  }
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

TEST(TableReplacement, AHardLinkedTableIsWrittenInPlace) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("p.aux"), kPropanal);
  writeFile(d.file("p.mgx"), kOldTable);
  ASSERT_EQ(link(d.file("p.mgx").c_str(), d.file("other-name.mgx").c_str()), 0);
  EXPECT_EQ(runTabrix(d, {"p.aux"}).exitStatus, 0);
  EXPECT_EQ(readFile(d.file("other-name.mgx")), kPropanalTable);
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

// A run ended by a signal while it waits for its aux file removes the
// temporary table: the aux file is a FIFO whose writer sends nothing.
TEST(TableReplacement, ARunEndedBySignalLeavesNoTemporaryFile) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("template.ini")));
  writeFile(d.file("f.mgx"), kOldTable);
  ASSERT_EQ(mkfifo(d.file("f.aux").c_str(), 0644), 0);
  const int writer = open(d.file("f.aux").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(d.path().c_str()) != 0) _exit(126);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execl(tabrixProgram().c_str(), tabrixProgram().c_str(), "f.aux", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the temporary table stands beside the old one.
  bool temporarySeen = false;
  for (int i = 0; i < 500 && !temporarySeen; ++i) {
    temporarySeen = namesIn(d.path()).size() > 3;
    if (!temporarySeen) usleep(10000);
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  close(writer);
  EXPECT_TRUE(temporarySeen);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(namesIn(d.path()), (std::vector<std::string>{"Tabrix.ini", "f.aux", "f.mgx"}));
  EXPECT_EQ(readFile(d.file("f.mgx")), kOldTable);
}

}  // namespace
}  // namespace tabrix::testing
