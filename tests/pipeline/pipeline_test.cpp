#include "pipeline/run_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/electronic_structure.h"
#include "pipeline/messages.h"
#include "support/archive.h"
#include "support/catalogue_position.h"
#include "support/compress.h"
#include "support/reference_rows.h"
#include "support/run_program.h"
#include "table/row_composition.h"
#include "table/table_head.h"
#include "table/table_writer.h"

namespace tabrix {
namespace {

using testing::readFile;
using testing::referenceRows;
using testing::selectionOf;
using testing::TemporaryDirectory;
using testing::writeFile;

std::string fixture(const std::string& name) {
  return readFile(std::string(TABRIX_TEST_DATA) + "/fixtures/" + name + ".aux");
}

// NUM, NAME, HOMO LUMO GAP, FILE and STATUS, enough to tell rows and files
// apart and to show what became of each job.
PropertySelection selection() {
  return selectionOf({"NUM", "NAME", "HOMO LUMO GAP", "FILE", "STATUS"});
}

// The blocks of a fixture, each from its marker line to the next one's (the
// last to the end of the text).
std::vector<std::string> blocksOf(const std::string& text) {
  std::vector<std::string> blocks;
  const std::string marker = " START OF KYRAL FILE\n";
  for (std::size_t at = text.find(marker); at != std::string::npos;) {
    const std::size_t next = text.find(marker, at + 1);
    blocks.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return blocks;
}

// Jobs of every ending, one after the other: a run in which a FORCE job's
// block ends where the next job's begins (complete), the same blocks
// without run lines as an older version writes them (cut off), a job
// KYRAL ended with an error, a block of two jobs, and a job cut off.
std::string jobsOfEveryEnding() {
  const std::string force = fixture("force_thermo_ammonia");
  const std::vector<std::string> blocks = blocksOf(force.substr(0, force.find(" END OF KYRAL PROGRAM")));
  const std::string run = " START OF KYRAL PROGRAM\n" + blocks[0] + blocks[1] + blocks[0] +
                          " END OF KYRAL PROGRAM\n";
  const std::string older = blocks[0] + blocks[1] + blocks[0];
  return run + older + fixture("error_force_unoptimised") + fixture("force_then_second_job") +
         fixture("killed_optimisation_cut");
}

class KeptReport : public RunReport {
 public:
  void failure(std::string_view text) override { failures.emplace_back(text); }
  void note(std::string_view text) override { notes.emplace_back(text); }
  std::vector<std::string> failures;
  std::vector<std::string> notes;
};

struct Input {
  std::string name;
  std::string bytes;  // as written to the file
  std::string text;   // as the aux text reads, decompressed
};

// Inputs of every shape: small files, a file of many molecules, one with
// two blocks of 300 kB of numbers, and compressed ones read as streams.
std::vector<Input> inputsOfEveryShape() {
  std::vector<Input> inputs;
  const std::vector<std::string> fixtures = {"closed_shell_propanal", "multi_three_jobs",
                                             "uhf_hydroxymethyl_radical", "pka_butanoic_acid"};
  for (const std::string& name : fixtures) inputs.push_back({name + ".aux", fixture(name), fixture(name)});
  std::string many;
  for (int i = 0; i < 40; ++i) many += fixture(fixtures[static_cast<std::size_t>(i) % fixtures.size()]);
  inputs.push_back({"many.aux", many, many});
  std::string large = fixture("closed_shell_propanal");
  std::string numbers;
  while (numbers.size() < (300u << 10)) numbers += "   0.1234   0.5678  -0.9012   0.3456\n";
  large.insert(large.find(" MOLECULAR_ORBITAL_OCCUPANCIES"), " EIGENVECTORS[99999]=\n" + numbers);
  // Two large blocks in a row: the second begins where the first one's
  // thread may be converting segments aside.
  // A large block whose marker line holds the marker twice, after a block
  // that begins in the same segment: the line opens one block.
  std::string doubled = large;
  doubled.insert(doubled.find(" START OF KYRAL FILE") + 20, " START OF KYRAL FILE");
  doubled = " START OF KYRAL FILE\n TITLE=\"small\"\n END OF KYRAL FILE\n" + doubled +
            fixture("symmetric_allene");
  large += large + fixture("symmetric_allene");
  inputs.push_back({"large.aux", large, large});
  inputs.push_back({"doubled.aux", doubled, doubled});
  inputs.push_back({"doubled.aux.gz", testing::compress(testing::Compressor::Gzip, doubled), doubled});
  // A large block, then the next one's marker line as the input's last,
  // without its line feed.
  const std::string endsInAMarker = fixture("closed_shell_propanal") +
                                    large.substr(0, large.find(" END OF KYRAL FILE")) +
                                    " START OF KYRAL FILE";
  inputs.push_back({"ends_in_a_marker.aux", endsInAMarker, endsInAMarker});
  inputs.push_back({"ends_in_a_marker.aux.gz",
                    testing::compress(testing::Compressor::Gzip, endsInAMarker), endsInAMarker});
  const std::string third = fixture("cosmo_ethylamine") + many.substr(0, 200000);
  inputs.push_back({"packed.aux.gz", testing::compress(testing::Compressor::Gzip, third), third});
  inputs.push_back({"packed.aux.zst", testing::compress(testing::Compressor::Zstd, many), many});
  std::string jobs;
  for (int i = 0; i < 6; ++i) jobs += jobsOfEveryEnding();
  inputs.push_back({"jobs.aux", jobs, jobs});
  inputs.push_back({"jobs.aux.gz", testing::compress(testing::Compressor::Gzip, jobs), jobs});
  // A FORCE job's block of 300 kB, which ends where the next job's begins.
  const std::vector<std::string> blocks = blocksOf(fixture("force_thermo_ammonia"));
  std::string largeForce = blocks[1].substr(0, blocks[1].find(" END OF KYRAL PROGRAM"));
  largeForce.insert(largeForce.find(" VIB._FREQ"), " EIGENVECTORS[99999]=\n" + numbers);
  const std::string largeRun = " START OF KYRAL PROGRAM\n" + largeForce + blocks[0] + largeForce +
                               " END OF KYRAL PROGRAM\n" + largeForce + blocks[0];
  inputs.push_back({"large_jobs.aux", largeRun, largeRun});
  return inputs;
}

struct TableRun {
  std::string table;
  bool failed = false;
  JobCounts jobs;
  KeptReport report;
};

TableRun runOneTable(const TemporaryDirectory& d, const std::vector<Input>& inputs, unsigned threads,
                const PipelineOptions& options) {
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({d.file("all.mgx"), false});
  std::vector<std::string> paths;  // the plan's inputs are views of them
  paths.reserve(inputs.size());
  for (const Input& input : inputs) {
    writeFile(d.file(input.name), input.bytes);
    paths.push_back(d.file(input.name));
    plan.inputs.push_back({paths.back(), false, 0, input.bytes.size()});
  }
  plan.threads = threads;
  TableRun run;
  const RunOutcome outcome = runPipeline(plan, selection(), run.report, options);
  run.failed = outcome.anyFailed;
  run.jobs = outcome.jobs;
  if (testing::exists(d.file("all.mgx"))) run.table = readFile(d.file("all.mgx"));
  return run;
}

std::string expectedTable(const TemporaryDirectory& d, const std::vector<Input>& inputs) {
  std::int64_t rows = 0;
  std::string table = tableHead(selection(), TableFormat::Mgx).lines;
  for (const Input& input : inputs) {
    table += referenceRows(input.text, selection(), d.file(input.name), rows);
  }
  return table;
}

PipelineOptions tiny() {
  PipelineOptions options;
  options.segmentBytes = 700;
  options.chunkBytes = 900;
  options.readBytes = 333;
  options.largeBlockBytes = 5000;
  options.memoryBudget = 4096;
  options.showProgress = false;
  return options;
}

// Segments shorter than a marker line, and reads of a few bytes.
PipelineOptions least() {
  PipelineOptions options = tiny();
  options.segmentBytes = 8;
  options.chunkBytes = 50;
  options.readBytes = 7;
  options.largeBlockBytes = 300;
  return options;
}

// The inputs give the expected table on every thread count, with the usual
// sizes of segments, chunks and reads, and with tiny ones.
void expectTheTableOnEveryThreadCountAndSize(const TemporaryDirectory& d,
                                             const std::vector<Input>& inputs,
                                             const std::string& expected) {
  PipelineOptions usual;
  usual.showProgress = false;
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    for (const PipelineOptions& options : {usual, tiny(), least()}) {
      const TableRun run = runOneTable(d, inputs, threads, options);
      EXPECT_FALSE(run.failed) << threads;
      EXPECT_TRUE(run.table == expected)
          << threads << " threads, segments of " << options.segmentBytes << ", reads of "
          << options.readBytes << ": " << testing::firstDifference(expected, run.table);
    }
  }
}

TEST(Pipeline, GivesTheSameTableForEveryThreadCountAndSize) {
  TemporaryDirectory d;
  const std::vector<Input> inputs = inputsOfEveryShape();
  expectTheTableOnEveryThreadCountAndSize(d, inputs, expectedTable(d, inputs));
}

// With no spill file to be had, rows ahead of the writer wait in memory and
// the run waits for the writer: the table is whole all the same.
TEST(Pipeline, RowsAheadWaitInMemoryWhenNoSpillFileCanBeMade) {
  TemporaryDirectory d;
  const std::vector<Input> inputs = inputsOfEveryShape();
  const std::string expected = expectedTable(d, inputs);
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  for (const char* folder : {"/nonexistent/tabrix", static_cast<const char*>(nullptr)}) {
    if (folder != nullptr) {
      ::setenv("TMPDIR", folder, 1);
    } else if (before != nullptr) {
      ::setenv("TMPDIR", kept.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    for (const unsigned threads : {1u, 4u, 8u}) {
      const TableRun run = runOneTable(d, inputs, threads, tiny());
      EXPECT_FALSE(run.failed) << threads;
      EXPECT_TRUE(run.report.failures.empty()) << run.report.failures.front();
      EXPECT_TRUE(run.table == expected) << (folder != nullptr ? folder : "TMPDIR") << ", "
                                         << threads << " threads: "
                                         << testing::firstDifference(expected, run.table);
    }
  }
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST(Pipeline, ThreadsThatCannotStartLeaveTheWorkToThoseThatDid) {
  TemporaryDirectory d;
  const std::vector<Input> inputs = inputsOfEveryShape();
  const std::string expected = expectedTable(d, inputs);
  for (const int mayStart : {0, 2}) {
    std::atomic<int> started{0};
    PipelineOptions options = tiny();
    options.startThread = [&](std::function<void()> work) {
      if (started++ >= mayStart) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(work));
    };
    const TableRun run = runOneTable(d, inputs, 8, options);
    EXPECT_FALSE(run.failed) << mayStart;
    EXPECT_TRUE(run.table == expected) << mayStart << ": " << testing::firstDifference(expected, run.table);
  }
}

// Memory that runs out in a task: with other threads at work the task is
// given back and done again by fewer threads; a run on one thread fails the
// input with the message, and the old table stays.
TEST(Pipeline, SurvivesMemoryRunningOut) {
  TemporaryDirectory d;
  const std::vector<Input> inputs = inputsOfEveryShape();
  const std::string expected = expectedTable(d, inputs);
  for (const unsigned threads : {3u, 4u, 8u}) {
    std::atomic<int> tasks{0};
    std::atomic<unsigned> failures{0};
    PipelineOptions options = tiny();
    options.beforeTask = [&](unsigned atWork) {
      if (tasks++ % 5 == 1 && atWork > 2 && failures++ < threads - 2) throw std::bad_alloc();
    };
    const TableRun run = runOneTable(d, inputs, threads, options);
    EXPECT_FALSE(run.failed) << threads << ": "
                             << (run.report.failures.empty() ? "" : run.report.failures[0]);
    EXPECT_TRUE(run.table == expected)
        << threads << ": " << testing::firstDifference(expected, run.table);
  }
  // The thread that called the run gives its task back too, and waits for
  // the others to end the run.
  for (const unsigned threads : {2u, 5u}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> failed{false};
    PipelineOptions options = tiny();
    options.beforeTask = [&](unsigned atWork) {
      if (atWork > 1 && std::this_thread::get_id() == caller && !failed.exchange(true)) {
        throw std::bad_alloc();
      }
    };
    const TableRun run = runOneTable(d, inputs, threads, options);
    EXPECT_TRUE(failed) << threads;
    EXPECT_FALSE(run.failed) << threads;
    EXPECT_TRUE(run.table == expected)
        << threads << ": " << testing::firstDifference(expected, run.table);
  }
  writeFile(d.file("all.mgx"), "the old table\r\n");
  PipelineOptions options = tiny();
  options.beforeTask = [](unsigned) { throw std::bad_alloc(); };
  const TableRun run = runOneTable(d, {inputs.front()}, 1, options);
  EXPECT_TRUE(run.failed);
  ASSERT_EQ(run.report.failures.size(), 1u);
  EXPECT_EQ(run.report.failures[0],
            messages::fill(messages::kOutOfMemory, {.file = d.file(inputs.front().name)}));
  EXPECT_EQ(run.table, "the old table\r\n");
}

// An archive of hundreds of small aux files, with a large one among them:
// the small ones' rows and ends are converted many at a time, wherever
// they are, and the table keeps the archive's order.
TEST(Pipeline, KeepsTheOrderOfAnArchiveOfManySmallAuxFiles) {
  TemporaryDirectory d;
  const std::vector<std::string> small = {"closed_shell_propanal", "multi_three_jobs",
                                          "killed_optimisation_cut", "polar_water_closed_shell"};
  std::vector<std::pair<std::string, std::string>> members;
  for (std::size_t i = 0; i < 300; ++i) {
    members.emplace_back("run" + std::to_string(i) + ".aux", fixture(small[i % small.size()]));
  }
  const std::vector<Input> shapes = inputsOfEveryShape();
  const auto large = std::find_if(shapes.begin(), shapes.end(),
                                  [](const Input& input) { return input.name == "large.aux"; });
  ASSERT_NE(large, shapes.end());
  members.insert(members.begin() + 150, {"large.aux", large->text});
  const std::vector<Input> inputs = {
      {"many.tar.gz", testing::makeArchive(testing::ArchiveFormat::TarGz, members), ""}};
  std::int64_t rows = 0;
  std::string expected = tableHead(selection(), TableFormat::Mgx).lines;
  for (const auto& [name, text] : members) {
    expected += referenceRows(text, selection(), d.file("many.tar.gz") + ":" + name, rows);
  }
  expectTheTableOnEveryThreadCountAndSize(d, inputs, expected);
}

// The text of inputs of every shape in one, after the lines of a run of
// KYRAL (which the first block's row tells of), ending in a marker line
// without its line feed.
std::string textOfEveryShape() {
  std::string text;
  for (const Input& input : inputsOfEveryShape()) {
    if (input.name == "jobs.aux" || input.name == "many.aux" || input.name == "large.aux" ||
        input.name == "large_jobs.aux" || input.name == "doubled.aux") {
      text += input.text;
    }
  }
  return text + " START OF KYRAL FILE";
}

// A compressed file of units that decode alone (pzstd's frames, bzip2's
// and xz's blocks), decoded side by side, the blocks whole within a unit converted
// where it is decoded: the table is the rules' own wherever the units
// begin (inside a block, inside a marker line, at a line's start), with
// every size of chunk, read and large block, whatever the threads.
TEST(Pipeline, ConvertsTheBlocksOfUnitsDecodedSideBySide) {
  TemporaryDirectory d;
  const std::string text = textOfEveryShape();
  // Reads of a few bytes take long: they are tried on the smallest units,
  // where the most units begin inside marker lines, on one thread count.
  struct Case {
    Input input;
    bool fewBytes;
  };
  const std::vector<Case> cases = {
      {{"frames.aux.zst", testing::pzstd(text, 1000), text}, true},
      {{"frames.aux.zst", testing::pzstd(text, 4099), text}, false},
      {{"frames.aux.zst", testing::pzstd(text, 70001), text}, false},
      {{"blocks.aux.bz2", testing::compress(testing::Compressor::Bzip2, text), text}, false},
      {{"blocks.aux.xz", testing::xzInBlocks(text, 5003), text}, true},
      {{"blocks.aux.xz", testing::xzInBlocks(text, 300007), text}, false},
  };
  PipelineOptions usual;
  usual.showProgress = false;
  for (const auto& [input, fewBytes] : cases) {
    const std::string expected = expectedTable(d, {input});
    for (const unsigned threads : {2u, 8u}) {
      std::vector<PipelineOptions> sizes = {usual, tiny()};
      if (fewBytes && threads == 2) sizes.push_back(least());
      for (PipelineOptions options : sizes) {
        options.decodedOnThreadsFrom = 0;
        const TableRun run = runOneTable(d, {input}, threads, options);
        EXPECT_FALSE(run.failed) << input.name;
        EXPECT_TRUE(run.table == expected)
            << input.bytes.size() << " bytes of " << input.name << ", " << threads
            << " threads, chunks of " << options.chunkBytes << ": "
            << testing::firstDifference(expected, run.table);
      }
    }
  }
}

// A unit that fails, decoded side by side, fails the file as it does read
// on one thread: the same message, and the same rows before it.
TEST(Pipeline, FailsAUnitDecodedSideBySideAsOneThreadDoes) {
  TemporaryDirectory d;
  const std::string text = textOfEveryShape();
  const auto corrupt = [](std::string bytes) {
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    return bytes;
  };
  const std::string frames = testing::pzstd(text, 4099);
  const std::string blocks = testing::xzInBlocks(text, 20011);
  const std::vector<Input> inputs = {
      {"frames.aux.zst", corrupt(frames), text},
      {"frames.aux.zst", frames.substr(0, frames.size() / 2), text},
      {"blocks.aux.xz", corrupt(blocks), text},
      {"blocks.aux.xz", blocks.substr(0, blocks.size() / 2), text},
      {"blocks.aux.xz", blocks.substr(0, blocks.size() - 5), text},
  };
  PipelineOptions alone;
  alone.showProgress = false;
  for (const Input& input : inputs) {
    const TableRun sequential = runOneTable(d, {input}, 1, alone);
    ASSERT_TRUE(sequential.failed);
    ASSERT_EQ(sequential.report.failures.size(), 1u);
    for (const unsigned threads : {2u, 8u}) {
      PipelineOptions options = alone;
      options.decodedOnThreadsFrom = 0;
      const TableRun run = runOneTable(d, {input}, threads, options);
      EXPECT_TRUE(run.failed);
      EXPECT_EQ(run.report.failures, sequential.report.failures) << input.bytes.size() << " " << threads;
      EXPECT_EQ(run.table, sequential.table) << input.bytes.size() << " " << threads;
    }
  }
}

// An input that fails part way adds no row: the others' rows are numbered
// as if it were not there, and the table is written.
TEST(Pipeline, TakesBackTheRowsOfAnInputThatFails) {
  TemporaryDirectory d;
  std::vector<Input> inputs = inputsOfEveryShape();
  std::string cut = testing::compress(testing::Compressor::Gzip, inputs[4].text);
  cut.resize(cut.size() * 2 / 3);
  const std::vector<Input> good = inputs;
  inputs.insert(inputs.begin() + 2, Input{"cut.aux.gz", cut, ""});
  for (const unsigned threads : {1u, 5u}) {
    for (const PipelineOptions& options : {PipelineOptions{}, tiny()}) {
      const TableRun run = runOneTable(d, inputs, threads, options);
      EXPECT_TRUE(run.failed);
      ASSERT_EQ(run.report.failures.size(), 1u);
      EXPECT_NE(run.report.failures[0].find("cut.aux.gz"), std::string::npos);
      EXPECT_TRUE(run.table == expectedTable(d, good))
          << threads << ": " << testing::firstDifference(expectedTable(d, good), run.table);
    }
  }
}

}  // namespace
}  // namespace tabrix

namespace tabrix {
namespace {

// Every job that did not end plainly is told of once its aux file has
// converted, naming the file and the molecule's number in it: jobs cut off
// (a time limit, a crash), jobs KYRAL ended with an error, blocks of two
// jobs; the first few of each kind one by one, the rest in a count that
// names the file. The run counts them all, and the jobs.
TEST(Pipeline, TellsOfEveryJobThatDidNotEndPlainly) {
  TemporaryDirectory d;
  const std::string jobs = fixture("multi_three_jobs");
  const std::string cut = jobs.substr(0, jobs.find(" END OF KYRAL FILE", jobs.find("Pyridazine")));
  std::string many;
  for (int i = 0; i < 8; ++i) many += " START OF KYRAL FILE\n TITLE=\"cut " + std::to_string(i) + "\"\n";
  std::string errors;
  for (int i = 0; i < 7; ++i) errors += fixture("error_force_unoptimised");
  const std::string two = fixture("force_then_second_job");
  const std::vector<Input> inputs = {{"whole.aux", jobs, jobs},
                                     {"cut.aux", cut, cut},
                                     {"many.aux", many, many},
                                     {"errors.aux.gz", testing::compress(testing::Compressor::Gzip, errors), errors},
                                     {"two.aux", two, two}};
  const auto warning = [&](std::string_view message, const char* file, std::string line,
                           std::string_view text = {}) {
    return messages::fill(message, {.file = d.file(file), .line = line, .text = text});
  };
  std::vector<std::string> expected = {warning(messages::kCutOffJob, "cut.aux", "2")};
  for (int i = 1; i <= 5; ++i) {
    expected.push_back(warning(messages::kCutOffJob, "many.aux", std::to_string(i)));
  }
  expected.push_back(warning(messages::kMoreCutOffJobs, "many.aux", "3"));
  const std::string why =
      "Gradient in FORCE is too large, geometry is not at a stationary point on the P.E.S.";
  for (int i = 1; i <= 5; ++i) {
    expected.push_back(warning(messages::kErrorJob, "errors.aux.gz", std::to_string(i), why));
  }
  expected.push_back(warning(messages::kMoreErrorJobs, "errors.aux.gz", "2"));
  expected.push_back(warning(messages::kJobsInOneBlock, "two.aux", "1", "2"));
  for (const unsigned threads : {1u, 3u}) {
    for (const PipelineOptions& options : {PipelineOptions{}, tiny()}) {
      const TableRun run = runOneTable(d, inputs, threads, options);
      EXPECT_FALSE(run.failed);
      EXPECT_EQ(run.report.notes, expected);
      EXPECT_EQ(run.jobs.jobs, 3 + 2 + 8 + 7 + 2);
      EXPECT_EQ(run.jobs.cutOff, 1 + 8);
      EXPECT_EQ(run.jobs.errors, 7);
      EXPECT_EQ(run.jobs.withoutRow, 1);
    }
  }
}

}  // namespace
}  // namespace tabrix
