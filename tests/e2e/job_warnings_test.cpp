// What a batch tells of its jobs: a warning for each job that did not end
// plainly, naming its file and molecule, and a count at the end; nothing
// of a file that failed; none of it with -q, which keeps the errors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tabrix_program.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

const std::string kWhy =
    "Gradient in FORCE is too large, geometry is not at a stationary point on the P.E.S.";

void withFixtures(const TemporaryDirectory& d) {
  for (const char* name : {"killed_optimisation_cut", "error_force_unoptimised",
                           "force_then_second_job", "force_thermo_ammonia"}) {
    writeFile(d.file(std::string(name) + ".aux"), readFile(testData("fixtures/" + std::string(name) + ".aux")));
  }
  writeFile(d.file("Tabrix.ini"), readFile(testData("template.ini")));
}

const std::vector<std::string> kFiles = {"killed_optimisation_cut.aux", "error_force_unoptimised.aux",
                                         "force_then_second_job.aux", "force_thermo_ammonia.aux"};

std::vector<std::string> withOptions(std::vector<std::string> options,
                                     const std::vector<std::string>& files) {
  options.insert(options.end(), files.begin(), files.end());
  return options;
}

struct BatchCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string errors;
  int exitStatus;
};

TEST(JobWarnings, ABatchTellsOfEachJobAndEndsWithTheirCount) {
  std::vector<std::string> withMissing = kFiles;
  withMissing.insert(withMissing.begin() + 2, "missing.aux");
  const std::string warnings = messageLines({
      "warning: AUX file 'killed_optimisation_cut.aux' molecule 2: the job was cut off before "
      "KYRAL ended it, so the values it did not write show as 0 (empty in csv and tsv tables)",
      "warning: AUX file 'error_force_unoptimised.aux' molecule 1: KYRAL ended the job with an "
      "error: " + kWhy,
  });
  const std::string twoJobs = messageLines({
      "warning: AUX file 'force_then_second_job.aux' molecule 1: its block holds 2 jobs, which "
      "KYRAL wrote one after the other without a title or keywords for the later ones; the row "
      "shows the first",
  });
  const std::vector<BatchCase> cases = {
      {"one table", withOptions({"-o", "all.mgx"}, kFiles),
       warnings + twoJobs +
           messageLines({"1 of 7 jobs were cut off, 1 ended with an error, 1 were written into "
                         "the block of an earlier job, without a row"}),
       0},
      // Standard output is a pipe here: a note says it gets no table.
      {"a table each", kFiles,
       messageLines({"note: the 4 AUX files get a table each, beside them, and standard output "
                     "none; for one table of all, name it with -o (-o all.mgx, or -o - for "
                     "standard output)"}) +
           warnings + twoJobs +
           messageLines({"1 of 7 jobs were cut off, 1 ended with an error, 1 were written into "
                         "the block of an earlier job, without a row"}),
       0},
      {"a file that fails among them", withOptions({"-o", "all.mgx"}, withMissing),
       warnings + messageLines({"AUX file 'missing.aux' does not exist"}) + twoJobs +
           messageLines({"1 of 7 jobs were cut off, 1 ended with an error, 1 were written into "
                         "the block of an earlier job, without a row"}),
       1},
      {"only complete jobs", withOptions({"-o", "all.mgx"}, {"force_thermo_ammonia.aux"}), "", 0},
      {"quiet", withOptions({"-q", "-o", "all.mgx"}, kFiles), "", 0},
      {"quiet keeps the errors", withOptions({"--quiet", "-o", "all.mgx"}, withMissing),
       messageLines({"AUX file 'missing.aux' does not exist"}), 1},
  };
  for (const BatchCase& c : cases) {
    TemporaryDirectory d;
    withFixtures(d);
    const RunResult result = runTabrix(d, c.arguments);
    EXPECT_EQ(result.standardError, c.errors) << c.name;
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name;
  }
}

// A job's warnings are told once its aux file has converted: a file that
// fails tells only its failure, and its jobs are not counted.
TEST(JobWarnings, AFileThatFailsTellsNoneOfItsJobs) {
  TemporaryDirectory d;
  withFixtures(d);
  // Without its last bytes, the gzip trailer: the decompressor fails at
  // the end, after the blocks of a job cut off and of an error.
  std::string bad = compress(Compressor::Gzip, readFile(d.file("killed_optimisation_cut.aux")) +
                                                   readFile(d.file("error_force_unoptimised.aux")));
  bad.resize(bad.size() - 8);
  writeFile(d.file("bad.aux.gz"), bad);
  const RunResult result = runTabrix(
      d, {"-o", "all.mgx", "force_thermo_ammonia.aux", "bad.aux.gz", "error_force_unoptimised.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            messageLines({"AUX file 'bad.aux.gz' could not be decompressed: the compressed data "
                          "is cut off",
                          "warning: AUX file 'error_force_unoptimised.aux' molecule 1: KYRAL "
                          "ended the job with an error: " + kWhy,
                          "1 of 3 jobs ended with an error"}));
}

TEST(JobWarnings, QuietLeavesOutTheNoteOfATemplateWritten) {
  TemporaryDirectory d;
  writeFile(d.file("p.aux"), readFile(testData("fixtures/closed_shell_propanal.aux")));
  const RunResult result = runTabrix(d, {"-q", "p.aux"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(readFile(d.file("Tabrix.ini")), readFile(testData("template.ini")));
  EXPECT_EQ(readFile(d.file("p.mgx")), readFile(testData("expected/closed_shell_propanal.template.mgx")));
}

// STATUS and ERROR MESSAGE for data tools: the message holds a comma, so it
// stands between quotes in csv.
TEST(JobStatus, ColumnsForDataTools) {
  TemporaryDirectory d;
  withFixtures(d);
  RunOptions options;
  options.standardOutputIsData = true;
  const RunResult result =
      runTabrix(d, {"-q", "--format", "csv", "-c", "name,status,error message", "-o", "-",
                    "killed_optimisation_cut.aux", "error_force_unoptimised.aux"},
                options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            "NAME,STATUS,ERROR MESSAGE\n"
            "Ammonia,complete,\n"
            "Ammonia vibrations and thermochemistry,cut off,\n"
            "\"Formaldehyde, far from a minimum\",error,\"" + kWhy + "\"\n");
}

}  // namespace
}  // namespace tabrix::testing
