// Each real aux file gives, byte for byte, the table worked out for it by
// hand: with the template selection and with every property selected; and
// the jobs that did not end plainly are told of, the others not.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "pipeline/messages.h"

namespace tabrix::testing {
namespace {

// The two fields together name the expected table: symmetric_allene with "all" is compared with
// expected/symmetric_allene.all.mgx.
struct FixtureCase {
  std::string fixture;
  std::string selection;  // "template" or "all"
};

// What a run on each fixture tells of its jobs, the count at the end
// included; nothing for the others, FORCE and THERMO jobs among them.
std::string toldOfJobs(const std::string& fixture) {
  const std::string aux = fixture + ".aux";
  const auto line = [](std::string_view text) { return "Tabrix: " + std::string(text) + "\n"; };
  const std::map<std::string, std::string> told = {
      {"error_force_unoptimised",
       line(messages::fill(messages::kErrorJob,
                           {.file = aux,
                            .line = "1",
                            .text = "Gradient in FORCE is too large, geometry is not at a "
                                    "stationary point on the P.E.S."})) +
           line("1 of 1 jobs ended with an error")},
      {"force_then_second_job",
       line(messages::fill(messages::kJobsInOneBlock, {.file = aux, .line = "1", .text = "2"})) +
           line("1 of 2 jobs were written into the block of an earlier job, without a row")},
      {"killed_optimisation_cut",
       line(messages::fill(messages::kCutOffJob, {.file = aux, .line = "2"})) +
           line("1 of 2 jobs were cut off")},
  };
  const auto found = told.find(fixture);
  return found == told.end() ? "" : found->second;
}

// GoogleTest finds this by the argument's type and prints the text in failures instead of the raw
// bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.fixture << " " << c.selection; }

class FixtureTable : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTable, MatchesTheExpectedTable) {
  const FixtureCase& c = GetParam();
  TemporaryDirectory directory;
  const std::string aux = c.fixture + ".aux";
  writeFile(directory.file(aux), readFile(testData("fixtures/" + aux)));
  if (c.selection == "all") {
    writeFile(directory.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
  }
  const RunResult result = runTabrix(directory, {aux});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            (c.selection == "all" ? "" : kTemplateNote) + toldOfJobs(c.fixture));
  const std::string expected =
      readFile(testData("expected/" + c.fixture + "." + c.selection + ".mgx"));
  const std::string actual = readFile(directory.file(c.fixture + ".mgx"));
  EXPECT_EQ(actual, expected) << firstDifference(expected, actual);
  // The aux file is only read.
  EXPECT_EQ(readFile(directory.file(aux)), readFile(testData("fixtures/" + aux)));
}

std::vector<FixtureCase> allFixtureCases() {
  std::vector<FixtureCase> cases;
  for (const char* fixture :
       {"ci_excited_propynal", "closed_shell_propanal", "cosmo_ethylamine",
        "error_force_unoptimised", "force_then_second_job", "force_thermo_ammonia",
        "ion_methylammonium", "killed_optimisation_cut", "multi_three_jobs",
        "older_method_mndo_butanone", "pka_butanoic_acid", "polar_water_closed_shell",
        "symmetric_allene", "uhf_hydroxymethyl_radical", "uhf_septet_chromium_atom"}) {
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

// What a screen is filtered on, from every real file in one table of each
// format: formula and atoms, charge (the methylammonium ion), multiplicity
// (radicals and the septet by their keywords), the polarizability, and the
// thermochemistry and vibrations of the FORCE THERMO job, missing in the
// blocks without the keys (0 in mgx, empty in csv and tsv): values worked
// out by hand from the files.
TEST(ChemistryColumns, OfEveryRealFileInEachFormat) {
  TemporaryDirectory directory;
  std::vector<std::string> arguments = {
      "-c",
      "FILE,FORMULA,ATOMS,CHARGE,MULTIPLICITY,POLARIZABILITY,ZERO POINT ENERGY,TEMPERATURE,HEAT "
      "OF FORMATION AT T,ENTHALPY,ENTROPY,HEAT CAPACITY,FREE ENERGY,LOWEST FREQUENCY,IMAGINARY "
      "FREQUENCIES",
      "-o", "-", "--format", ""};
  for (const FixtureCase& c : allFixtureCases()) {
    if (c.selection != "all") continue;
    const std::string aux = c.fixture + ".aux";
    writeFile(directory.file(aux), readFile(testData("fixtures/" + aux)));
    arguments.push_back(aux);
  }
  for (const char* format : {"mgx", "csv", "tsv"}) {
    arguments[5] = format;
    RunOptions options;
    options.standardOutputIsData = true;
    const RunResult result = runTabrix(directory, arguments, options);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string expected = readFile(testData(std::string("expected/chemistry_columns.") + format));
    EXPECT_EQ(result.standardOutput, expected) << format << firstDifference(expected, result.standardOutput);
  }
}

}  // namespace
}  // namespace tabrix::testing
