// Memory that runs out, seen from outside: Tabrix is run with one of its
// allocations made to fail (by a library loaded before the C library), for
// allocations spread over the whole run, on one thread and on four, for a
// plain file, a gzip file and a compressed archive. Every run gives either
// the table of a run without the failure, with exit status 0, or exit
// status 1 with a message and the old table as it was, and nothing else in
// its folder.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/archive.h"
#include "support/compress.h"
#include "support/sanitizers.h"

namespace tabrix::testing {
namespace {

const std::string kOldTable = "the old table\r\n";

struct OutsideCase {
  const char* name;
  std::string file;  // the aux file's name; its table is run.mgx or runs.mgx
  std::string table;
  std::string bytes;
};

std::vector<OutsideCase> outsideCases() {
  std::string text;
  for (const char* name : {"closed_shell_propanal", "multi_three_jobs", "force_thermo_ammonia",
                           "uhf_hydroxymethyl_radical"}) {
    text += readFile(testData(std::string("fixtures/") + name + ".aux"));
  }
  return {
      {"PlainFile", "run.aux", "run.mgx", text},
      // Its jobs were cut off: the run ends with their count, made once the
      // table is whole.
      {"CutOffJobs", "run.aux", "run.mgx", readFile(testData("fixtures/killed_optimisation_cut.aux"))},
      {"Gzip", "run.aux.gz", "run.mgx", compress(Compressor::Gzip, text)},
      {"TarGz", "runs.tar.gz", "runs.mgx",
       makeArchive(ArchiveFormat::TarGz,
                   {{"a.aux", text},
                    {"b.aux", readFile(testData("fixtures/pka_butanoic_acid.aux"))}})},
  };
}

class AllocationFailureFromOutside : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(AllocationFailureFromOutside, GivesTheWholeTableOrExitsWithAMessageAndTheOldTable) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizer's allocator must come first";
  if (tabrixProgram() != TABRIX_EXE) GTEST_SKIP() << "the library loads into the native build";
  const OutsideCase& c = GetParam();
  TemporaryDirectory d;
  writeFile(d.file("Tabrix.ini"), readFile(testData("template.ini")));
  writeFile(d.file(c.file), c.bytes);
  for (const std::string threads : {"1", "4"}) {
    const std::vector<std::string> arguments = {"-j", threads, c.file};
    ASSERT_EQ(runTabrix(d, arguments).exitStatus, 0);
    const std::string whole = readFile(d.file(c.table));
    RunOptions counting;
    counting.environment = {"LD_PRELOAD=" TABRIX_FAILING_ALLOCATIONS,
                            "TABRIX_ALLOCATIONS_COUNTED=" + d.file("count")};
    ASSERT_EQ(runTabrix(d, arguments, counting).exitStatus, 0);
    const long made = std::stol(readFile(d.file("count")));
    std::filesystem::remove(d.file("count"));
    const std::vector<std::string> names = namesIn(d.path());
    // About a hundred runs, the first allocations (the program's start)
    // and the last (its end) all among them.
    for (long n = 0; n < made; n += n < 40 || n + 20 >= made ? 1 : made / 60 + 1) {
      writeFile(d.file(c.table), kOldTable);
      RunOptions options;
      options.environment = {"LD_PRELOAD=" TABRIX_FAILING_ALLOCATIONS,
                             "TABRIX_FAILING_ALLOCATION=" + std::to_string(n)};
      const RunResult result = runTabrix(d, arguments, options);
      const std::string where = threads + " threads, allocation " + std::to_string(n) + " of " +
                                std::to_string(made) + ": " + result.standardError;
      if (result.exitStatus == 0) {
        EXPECT_TRUE(readFile(d.file(c.table)) == whole) << where;
      } else {
        EXPECT_EQ(result.exitStatus, 1) << where;
        EXPECT_EQ(readFile(d.file(c.table)), kOldTable) << where;
        EXPECT_NE(result.standardError, "") << where;
      }
      EXPECT_EQ(namesIn(d.path()), names) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInputPath, AllocationFailureFromOutside,
                         ::testing::ValuesIn(outsideCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabrix::testing
