// The program under test, when it is another build than the one beside the
// tests (Tabrix.exe under wine, say), must write the very bytes the native
// build writes: for numbers across the whole range of doubles, and for every
// kind of input, a folder and a pattern.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/archive.h"
#include "support/compress.h"
#include "support/numbers_aux.h"

namespace tabrix::testing {
namespace {

TEST(PlatformParity, EveryNumberGivesTheNativeBuildsCells) {
  if (tabrixProgram() == TABRIX_EXE) GTEST_SKIP() << "the program under test is the native build";
  const std::string aux = numbersAuxText(2026, 3000);
  TemporaryDirectory native;
  TemporaryDirectory other;
  for (const TemporaryDirectory* d : {&native, &other}) {
    writeFile(d->file("Tabrix.ini"), readFile(testData("all-columns.ini")));
    writeFile(d->file("numbers.aux"), aux);
  }
  const RunResult nativeRun = runProgram(TABRIX_EXE, {"numbers.aux"}, {native.path()});
  const RunResult otherRun = runTabrix(other, {"numbers.aux"});
  ASSERT_EQ(nativeRun.exitStatus, 0);
  ASSERT_EQ(otherRun.exitStatus, 0);
  const std::string expected = readFile(native.file("numbers.mgx"));
  const std::string actual = readFile(other.file("numbers.mgx"));
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3002);
  EXPECT_TRUE(actual == expected) << firstDifference(expected, actual);
}

TEST(PlatformParity, EveryInputKindGivesTheNativeBuildsTable) {
  if (tabrixProgram() == TABRIX_EXE) GTEST_SKIP() << "the program under test is the native build";
  const std::string three = readFile(testData("fixtures/multi_three_jobs.aux"));
  const std::string one = readFile(testData("fixtures/uhf_hydroxymethyl_radical.aux"));
  TemporaryDirectory native;
  TemporaryDirectory other;
  for (const TemporaryDirectory* d : {&native, &other}) {
    std::string ini = readFile(testData("all-columns.ini"));
    writeFile(d->file("Tabrix.ini"), ini.insert(ini.find(" STOP"), "  FILE\r\n"));
    std::filesystem::create_directories(d->file("runs/sub"));
    writeFile(d->file("runs/plain.aux"), three);
    writeFile(d->file("runs/g.aux.gz"), compress(Compressor::Gzip, three));
    writeFile(d->file("runs/b.aux.bz2"), compress(Compressor::Bzip2, three));
    writeFile(d->file("runs/x.aux.xz"), compress(Compressor::Xz, three));
    writeFile(d->file("runs/sub/z.aux.zst"), compress(Compressor::Zstd, three));
    const std::vector<std::pair<std::string, std::string>> members = {{"m1.aux", three}, {"m2.aux", one}};
    writeFile(d->file("runs/t.tar"), makeArchive(ArchiveFormat::Tar, members));
    writeFile(d->file("runs/t2.tar.gz"), makeArchive(ArchiveFormat::TarGz, members));
    writeFile(d->file("runs/sub/z.zip"), makeArchive(ArchiveFormat::Zip, members));
  }
  const std::vector<std::string> kinds = {"runs/plain.aux", "runs/g.aux.gz", "runs/b.aux.bz2",
                                          "runs/x.aux.xz",  "runs/sub/z.aux.zst", "runs/t.tar",
                                          "runs/t2.tar.gz", "runs/sub/z.zip"};
  struct Run {
    std::vector<std::string> nativeArguments;
    std::vector<std::string> otherArguments;
  };
  std::vector<Run> runs;
  for (const std::string& kind : kinds) runs.push_back({{"-o", "t.mgx", kind}, {"-o", "t.mgx", kind}});
  // The folder, and a pattern the native build's shell would have expanded
  // (typed with "/", which Windows takes between folders too: a name keeps
  // the separators it was typed with).
  runs.push_back({{"-o", "t.mgx", "runs"}, {"-o", "t.mgx", "runs"}});
  if (windowsTarget()) {
    runs.push_back({{"-o", "t.mgx", "runs/b.aux.bz2", "runs/g.aux.gz", "runs/plain.aux", "runs/x.aux.xz"},
                    {"-o", "t.mgx", "runs/*.aux*"}});
  }
  for (const Run& run : runs) {
    const RunResult nativeRun = runProgram(TABRIX_EXE, run.nativeArguments, {native.path()});
    const RunResult otherRun = runTabrix(other, run.otherArguments);
    const std::string& shown = run.otherArguments.back();
    ASSERT_EQ(nativeRun.exitStatus, 0) << shown << nativeRun.standardError;
    EXPECT_EQ(otherRun.exitStatus, 0) << shown << otherRun.standardError;
    const std::string expected = readFile(native.file("t.mgx"));
    const std::string actual = readFile(other.file("t.mgx"));
    EXPECT_TRUE(actual == expected) << shown << firstDifference(expected, actual);
  }
}

}  // namespace
}  // namespace tabrix::testing
