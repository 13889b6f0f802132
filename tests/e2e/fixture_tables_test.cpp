// Each real aux file gives, byte for byte, the table worked out for it by
// hand: with the template selection and with every property selected.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"

namespace tabrix::testing {
namespace {

// The two fields together name the expected table: symmetric_allene with "all" is compared with
// expected/symmetric_allene.all.mgx.
struct FixtureCase {
  std::string fixture;
  std::string selection;  // "template" or "all"
};

// GoogleTest finds this by the argument's type and prints the text in failures instead of the raw
// bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.fixture << " " << c.selection; }

class FixtureTable : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTable, MatchesTheExpectedTable) {
  const FixtureCase& c = GetParam();
  TemporaryDirectory directory;
  const std::string aux = c.fixture + ".aux";
  writeFile(directory.file(aux), readFile(testData("fixtures/" + aux)));
  // For "template" no Tabrix.ini is written, so the run starts without one and must say so with
  // kTemplateNote on standard error; with the file in place it must stay silent.
  if (c.selection == "all") {
    writeFile(directory.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  }
  const RunResult result = runTabrix(directory, {aux});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, c.selection == "all" ? "" : kTemplateNote);
  const std::string expected =
      readFile(testData("expected/" + c.fixture + "." + c.selection + ".mgx"));
  const std::string actual = readFile(directory.file(c.fixture + ".mgx"));
  EXPECT_EQ(actual, expected) << firstDifference(expected, actual);
  // The aux file is only read.
  EXPECT_EQ(readFile(directory.file(aux)), readFile(testData("fixtures/" + aux)));
}

// Pairs each fixture with both selections, so a new name in the list needs two expected tables.
std::vector<FixtureCase> allFixtureCases() {
  std::vector<FixtureCase> cases;
  for (const char* fixture :
       {"ci_excited_propynal", "closed_shell_propanal", "cosmo_ethylamine", "ion_methylammonium",
        "multi_three_jobs", "older_method_mndo_butanone", "pka_butanoic_acid", "symmetric_allene",
        "uhf_hydroxymethyl_radical"}) {
    cases.push_back({fixture, "template"});
    cases.push_back({fixture, "all"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RealAuxFiles, FixtureTable, ::testing::ValuesIn(allFixtureCases()),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                           // GoogleTest wants unique test names of letters, digits and
                           // underscores, so the parts are joined as in symmetric_allene_all; a
                           // fixture with a hyphen in its name would break this.
                           return info.param.fixture + "_" + info.param.selection;
                         });

}  // namespace
}  // namespace tabrix::testing
