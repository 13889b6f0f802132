// The program under test, when it is another build than the one beside the
// tests (Tabrix.exe under wine, say), must write the very bytes the native
// build writes, for numbers across the whole range of doubles.
#include <string>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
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

}  // namespace
}  // namespace tabrix::testing
