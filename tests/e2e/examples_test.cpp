// The bundled examples give the tables that stand beside them.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"

namespace tabrix::testing {
namespace {

TEST(Examples, EachExampleGivesItsExpectedTable) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TABRIX_EXAMPLES)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    TemporaryDirectory d;
    for (const std::string& file : {name + ".aux", std::string("Tabrix.ini")}) {
      writeFile(d.file(file), readFile((entry.path() / file).string()));
    }
    const RunResult result = runTabrix(d, {name + ".aux"});
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_EQ(result.standardOutput + result.standardError, "") << name;
    const std::string expected = readFile((entry.path() / (name + ".expected.mgx")).string());
    const std::string actual = readFile(d.file(name + ".mgx"));
    EXPECT_EQ(actual, expected) << name << ": " << firstDifference(expected, actual);
    ++examples;
  }
  // With no directories found the loop would check nothing and still pass, hence the lower bound.
  EXPECT_GE(examples, 3);
}

}  // namespace
}  // namespace tabrix::testing
