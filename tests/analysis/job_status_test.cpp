#include "analysis/job_status.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/molecule_analysis.h"
#include "auxfile/marker_lines.h"
#include "support/fixture_texts.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

// The status of each job of a whole text, as a table gives it: the run
// lines before the first block, then block by block.
struct Jobs {
  std::vector<JobStatus> statuses;
  std::vector<std::uint64_t> jobs;
  std::vector<std::string> errors;
};

Jobs jobsOf(const std::string& text) {
  const AuxLineStore store = storeFromText(text);
  RunFollower run;
  run.before(findMarkerLine(text, 0, 0, true, true, RunLines::Noted).runLine);
  Jobs jobs;
  for (std::uint64_t k = 1; k <= moleculeCount(store); ++k) {
    const MoleculeProperties p = analyzeMolecule(store, k);
    jobs.statuses.push_back(run.next(p.ending));
    jobs.jobs.push_back(p.ending.jobs);
    jobs.errors.emplace_back(p.errorMessage);
  }
  return jobs;
}

const std::string kRunStart = " START OF KYRAL PROGRAM\n";
const std::string kRunEnd = " END OF KYRAL PROGRAM\n";
const std::string kFileEnd = " END OF KYRAL FILE\n";
// A job's block without its closing line, as a FORCE, THERMO or IRC job
// writes it, or as a job cut off leaves it.
std::string block(const std::string& title) {
  return " START OF KYRAL FILE\n TITLE=\"" + title + "\"\n HEAT_OF_FORMATION:KCAL/MOL=-0.1D+02\n";
}

constexpr JobStatus kComplete = JobStatus::Complete;
constexpr JobStatus kCutOff = JobStatus::CutOff;
constexpr JobStatus kError = JobStatus::Error;

struct StatusCase {
  std::string name;
  std::string text;
  std::vector<JobStatus> expected;
};

TEST(JobStatus, CompleteCutOffOrEndedWithAnError) {
  const std::vector<StatusCase> cases = {
      {"its closing line", kRunStart + block("a") + kFileEnd + kRunEnd, {kComplete}},
      {"a FORCE job: the run's end closes it", kRunStart + block("a") + kRunEnd, {kComplete}},
      {"an optimisation, then FORCE", kRunStart + block("opt") + kFileEnd + block("force") + kRunEnd,
       {kComplete, kComplete}},
      {"FORCE, then the next job of the run", kRunStart + block("force") + block("next") + kFileEnd +
                                                  kRunEnd,
       {kComplete, kComplete}},
      {"a job cut off: the input ends", kRunStart + block("opt") + kFileEnd + block("cut"),
       {kComplete, kCutOff}},
      {"a job cut off in the middle of a line", kRunStart + block("cut") + " EIGENVALUES[0",
       {kCutOff}},
      {"cut off, and another run concatenated after it",
       kRunStart + block("cut") + kRunStart + block("next") + kFileEnd + kRunEnd,
       {kCutOff, kComplete}},
      {"two whole runs concatenated", kRunStart + block("a") + kRunEnd + kRunStart + block("b") +
                                          kFileEnd + kRunEnd,
       {kComplete, kComplete}},
      {"a new run before the old one's end: cut off",
       kRunStart + block("a") + kRunStart + kRunEnd + block("b") + kFileEnd,
       {kCutOff, kComplete}},
      // Older versions write no run lines: their closing line alone tells.
      {"an older version's job cut off before the next", block("a") + block("b") + kFileEnd,
       {kCutOff, kComplete}},
      {"an older version's complete jobs", block("a") + kFileEnd + block("b") + kFileEnd,
       {kComplete, kComplete}},
      {"an older file after a run's end", kRunStart + block("a") + kRunEnd + block("old") +
                                              block("old 2") + kFileEnd,
       {kComplete, kCutOff, kComplete}},
      {"a run line in a quoted text opens no run",
       " TITLE=\"START OF KYRAL PROGRAM\"\n" + block("a") + block("b") + kFileEnd,
       {kCutOff, kComplete}},
      {"a job stopped by its time limit ends normally",
       kRunStart + block("T=10") + " CPU_TIME:SEC=+0.1D+02\n" + kFileEnd + kRunEnd, {kComplete}},
      {"an error, and the run's end after it",
       kRunStart + block("far") + " ERROR=\"GRADIENT IS TOO LARGE\"\n" + kRunEnd +
           " ERROR_MESSAGE=\"Gradient in FORCE is too large\"\n",
       {kError}},
      {"an error line alone", kRunStart + block("a") + " ERROR=\"STOPPED\"\n" + kFileEnd, {kError}},
      {"cut off wins over an error", kRunStart + block("a") + " ERROR_MESSAGE=\"x\"\n", {kCutOff}},
      {"an error in a quoted text is none", kRunStart + block("ERROR=") + kFileEnd, {kComplete}},
      {"a job after an error, in the same run",
       kRunStart + block("a") + " ERROR_MESSAGE=\"x\"\n" + block("b") + kRunEnd, {kError, kComplete}},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(jobsOf(c.text).statuses, c.expected) << c.name;
  }
}

TEST(JobStatus, ErrorMessageIsKyralsTextOrElseTheErrorLine) {
  const Jobs jobs = jobsOf(kRunStart + block("a") + " ERROR=\"STOPPED\"\n ERROR_MESSAGE=\"Why\"\n" +
                           block("b") + " ERROR=\"ONLY THIS\"\n" + block("c") + kFileEnd + kRunEnd);
  EXPECT_EQ(jobs.errors, (std::vector<std::string>{"Why", "ONLY THIS", ""}));
}

// After a FORCE job KYRAL writes the next job of the same input file into
// the same block: two results banners, two jobs.
TEST(JobStatus, EachResultsBannerIsAJob) {
  const std::string banner = " #        Final SCF results         #\n";
  const Jobs jobs = jobsOf(kRunStart + block("one") + banner + kFileEnd + block("two") + banner +
                           " HEAT_OF_FORMATION=1\n" + banner + kFileEnd + block("none") + kFileEnd +
                           kRunEnd);
  EXPECT_EQ(jobs.jobs, (std::vector<std::uint64_t>{1, 2, 1}));
  EXPECT_EQ(jobs.statuses, (std::vector<JobStatus>{kComplete, kComplete, kComplete}));
}

TEST(JobStatus, OfTheRealFiles) {
  struct Case {
    std::string fixture;
    std::vector<JobStatus> statuses;
    std::vector<std::uint64_t> jobs;
  };
  const std::vector<Case> cases = {
      {"ci_excited_propynal.aux", {kComplete}, {1}},
      {"closed_shell_propanal.aux", {kComplete}, {1}},
      {"cosmo_ethylamine.aux", {kComplete}, {1}},
      {"error_force_unoptimised.aux", {kError}, {1}},
      {"force_then_second_job.aux", {kComplete}, {2}},
      {"force_thermo_ammonia.aux", {kComplete, kComplete}, {1, 1}},
      {"ion_methylammonium.aux", {kComplete}, {1}},
      {"killed_optimisation_cut.aux", {kComplete, kCutOff}, {1, 1}},
      {"multi_three_jobs.aux", {kComplete, kComplete, kComplete}, {1, 1, 1}},
      {"older_method_mndo_butanone.aux", {kComplete}, {1}},
      {"pka_butanoic_acid.aux", {kComplete}, {1}},
      {"polar_water_closed_shell.aux", {kComplete}, {1}},
      {"symmetric_allene.aux", {kComplete}, {1}},
      {"uhf_hydroxymethyl_radical.aux", {kComplete}, {1}},
      {"uhf_septet_chromium_atom.aux", {kComplete}, {1}},
  };
  const std::vector<testing::FixtureText> fixtures = testing::fixtureTexts();
  ASSERT_EQ(fixtures.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(fixtures[i].name, cases[i].fixture);
    const Jobs jobs = jobsOf(fixtures[i].text);
    EXPECT_EQ(jobs.statuses, cases[i].statuses) << cases[i].fixture;
    EXPECT_EQ(jobs.jobs, cases[i].jobs) << cases[i].fixture;
  }
}

}  // namespace
}  // namespace tabrix
