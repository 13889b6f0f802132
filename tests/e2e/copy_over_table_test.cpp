// A table that is copied over rather than replaced (one of several hard
// links) is old or new at every moment a run can end: a write that fails
// part way through the copy puts the old bytes back, and two runs that copy
// over one table take their turns.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/tabrix_program.h"
#include "support/sanitizers.h"

namespace tabrix::testing {
namespace {

// An aux file of many molecules, whose table takes many writes to copy.
std::string manyMolecules(const std::string& title, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += " START OF KYRAL FILE\n TITLE=\"" + title + " " + std::to_string(i) +
            "\"\n END OF KYRAL FILE\n";
  }
  return text;
}

// The old table, through both of its names.
void writeLinkedTable(const TemporaryDirectory& d, const std::string& bytes) {
  writeFile(d.file("run.mgx"), bytes);
  std::filesystem::remove(d.file("backup.mgx"));
  ASSERT_EQ(link(d.file("run.mgx").c_str(), d.file("backup.mgx").c_str()), 0);
}

TEST(CopyOverTable, AWriteThatFailsPartWayPutsTheOldBytesBack) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizer's own writes must come first";
  if (tabrixProgram() != TABRIX_EXE) GTEST_SKIP() << "the library loads into the native build";
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), " START\n NUM\n NAME\n STOP\n");
  writeFile(d.file("run.aux"), manyMolecules("new", 20000));
  // Larger than the new table in one case, smaller in the other: the copy
  // grows the file or cuts it back.
  for (const std::size_t oldSize : {std::size_t{1} << 20, std::size_t{100000}}) {
    const std::string old(oldSize, 'o');
    writeLinkedTable(d, old);
    RunOptions counting;
    counting.environment = {"LD_PRELOAD=" TABRIX_FAILING_WRITES,
                            "TABRIX_WRITES_COUNTED=" + d.file("count")};
    ASSERT_EQ(runTabrix(d, {"run.aux"}, counting).exitStatus, 0);
    const std::string whole = readFile(d.file("run.mgx"));
    ASSERT_NE(whole, old);
    const long writes = std::stol(readFile(d.file("count")));
    std::filesystem::remove(d.file("count"));
    ASSERT_GT(writes, 4);
    const std::vector<std::string> names = namesIn(d.path());
    for (long n = 0; n < writes; ++n) {
      writeLinkedTable(d, old);
      RunOptions options;
      options.environment = {"LD_PRELOAD=" TABRIX_FAILING_WRITES,
                             "TABRIX_FAILING_WRITE=" + std::to_string(n)};
      const RunResult result = runTabrix(d, {"run.aux"}, options);
      const std::string where = "write " + std::to_string(n) + " of " + std::to_string(writes) +
                                ", an old table of " + std::to_string(oldSize) + " bytes";
      EXPECT_EQ(result.exitStatus, 1) << where;
      EXPECT_EQ(result.standardError,
                "Tabrix: The output file 'run.mgx' could not be written: Input/output error\n")
          << where;
      EXPECT_TRUE(readFile(d.file("run.mgx")) == old) << where;
      EXPECT_TRUE(readFile(d.file("backup.mgx")) == old) << where;
      EXPECT_EQ(namesIn(d.path()), names) << where;
    }
  }
}

// A run that copies over a table another run is copying over waits for the
// other's lock: it writes nothing while the lock is held, and its whole
// table once it is let go, so that two runs at once leave one table whole.
TEST(CopyOverTable, WaitsForTheLockOfAnotherRun) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), " START\n NUM\n NAME\n STOP\n");
  writeFile(d.file("run.aux"), manyMolecules("new", 1000));
  const std::string old = "an old table\r\n";
  writeLinkedTable(d, old);
  // The lock another run's copy holds.
  const int held = open(d.file("backup.mgx").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  bool keptWhileLocked = false;
  RunOptions options;
  options.whileRunning = [&](int processId) {
    // Long enough for the run to reach its copy; it must still wait there.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    keptWhileLocked = kill(processId, 0) == 0 && readFile(d.file("run.mgx")) == old;
    flock(held, LOCK_UN);
  };
  const RunResult result = runTabrix(d, {"run.aux"}, options);
  close(held);
  EXPECT_TRUE(keptWhileLocked);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  const std::string table = readFile(d.file("run.mgx"));
  EXPECT_NE(table, old);
  EXPECT_EQ(table.substr(0, 15), "NUM\tNAME\r\n-\t-\r\n");
  EXPECT_TRUE(readFile(d.file("backup.mgx")) == table);
}

}  // namespace
}  // namespace tabrix::testing
