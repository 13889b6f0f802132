// Aux files compressed, piped through standard input, and tables written to
// standard output or to a name of the user's: every way gives the table of
// the plain file, byte for byte, and every failure a message.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/tabrix_program.h"
#include "support/sanitizers.h"
#include "support/compress.h"

namespace tabrix::testing {
namespace {

const std::string kThreeJobs = readFile(testData("fixtures/multi_three_jobs.aux"));
const std::string kThreeJobsTable = readFile(testData("expected/multi_three_jobs.all.mgx"));
const std::string kOldTable = "an old table\r\n";

// Where the nth line of a text ends, past its line feed.
std::size_t nthLineEnd(const std::string& text, int n) {
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = text.find('\n', end) + 1;
  return end;
}

struct Format {
  std::string name;
  Compressor compressor;
  std::string suffix;
};

const std::vector<Format> kFormats = {
    {"gzip", Compressor::Gzip, ".gz"},
    {"bzip2", Compressor::Bzip2, ".bz2"},
    {"xz", Compressor::Xz, ".xz"},
    {"zstd", Compressor::Zstd, ".zst"},
};

void withAllColumns(const TemporaryDirectory& d) {
  writeFile(d.file("Tabrix.ini"), readFile(testData("all-columns.ini")));
}

TEST(CompressedAuxFile, EachFormatGivesThePlainFilesTable) {
  for (const Format& format : kFormats) {
    TemporaryDirectory d;
    withAllColumns(d);
    const std::string name = "jobs.aux" + format.suffix;
    writeFile(d.file(name), compress(format.compressor, kThreeJobs));
    const RunResult result = runTabrix(d, {name});
    EXPECT_EQ(result.exitStatus, 0) << format.name;
    EXPECT_EQ(result.standardOutput, "") << format.name;
    EXPECT_EQ(result.standardError, "") << format.name;
    // The compression suffix goes before the last four characters do.
    EXPECT_TRUE(readFile(d.file("jobs.mgx")) == kThreeJobsTable) << format.name;
  }
}

TEST(CompressedAuxFile, IsKnownByItsBytesNotByItsName) {
  TemporaryDirectory d;
  withAllColumns(d);
  writeFile(d.file("jobs.aux"), compress(Compressor::Gzip, kThreeJobs));
  writeFile(d.file("plain.aux.gz"), kThreeJobs);
  EXPECT_EQ(runTabrix(d, {"jobs.aux"}).exitStatus, 0);
  EXPECT_TRUE(readFile(d.file("jobs.mgx")) == kThreeJobsTable);
  EXPECT_EQ(runTabrix(d, {"plain.aux.gz"}).exitStatus, 0);
  EXPECT_TRUE(readFile(d.file("plain.mgx")) == kThreeJobsTable);
}

TEST(CompressedAuxFile, ConcatenatedStreamsAreReadOneAfterTheOther) {
  TemporaryDirectory d;
  withAllColumns(d);
  const std::size_t half = kThreeJobs.find(" START OF KYRAL FILE", kThreeJobs.size() / 2);
  for (const Format& format : kFormats) {
    if (format.name == "bzip2" || format.name == "xz") continue;
    const std::string name = "parts.aux" + format.suffix;
    writeFile(d.file(name), compress(format.compressor, kThreeJobs.substr(0, half)) +
                                compress(format.compressor, kThreeJobs.substr(half)));
    EXPECT_EQ(runTabrix(d, {name}).exitStatus, 0) << format.name;
    EXPECT_TRUE(readFile(d.file("parts.mgx")) == kThreeJobsTable) << format.name;
  }
}

// Corrupt or cut-off compressed data ends the run with a message naming the
// file, and the table that was there stays.
class CorruptCompressedAuxFile : public ::testing::TestWithParam<Format> {};

void PrintTo(const Format& f, std::ostream* out) { *out << f.name; }

TEST_P(CorruptCompressedAuxFile, KeepsTheOldTable) {
  const Format& format = GetParam();
  const std::string whole = compress(format.compressor, kThreeJobs);
  std::string corrupt = whole;
  for (std::size_t i = whole.size() / 3; i < whole.size() / 3 + 64; ++i) corrupt[i] ^= 0x5a;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut off", whole.substr(0, whole.size() / 2)},
      {"corrupt", corrupt},
  };
  for (const auto& [what, bytes] : cases) {
    TemporaryDirectory d;
    withAllColumns(d);
    const std::string name = "bad.aux" + format.suffix;
    writeFile(d.file(name), bytes);
    writeFile(d.file("bad.mgx"), kOldTable);
    const RunResult result = runTabrix(d, {name});
    EXPECT_EQ(result.exitStatus, 1) << what;
    EXPECT_EQ(result.standardError.rfind(
                  "Tabrix: AUX file '" + name + "' could not be decompressed: ", 0),
              0u)
        << what << ": " << result.standardError;
    EXPECT_EQ(readFile(d.file("bad.mgx")), kOldTable) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CorruptCompressedAuxFile, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return info.param.name; });

// A compressed file cut off inside a block: what it held of that block
// gives no row, on standard output (where the rows of the blocks before it
// may have gone out already) as in a table file (which stays as it was).
class CompressedAuxFileCutInsideABlock : public ::testing::TestWithParam<Format> {};

TEST_P(CompressedAuxFileCutInsideABlock, GivesNoRowOfThatBlock) {
  const Format& format = GetParam();
  // The third block is long, so that a cut at two thirds of the compressed
  // bytes falls inside it.
  std::string aux = kThreeJobs.substr(0, kThreeJobs.find(" END OF KYRAL PROGRAM"));
  std::string numbers;
  for (int i = 0; numbers.size() < 400000; ++i) {
    numbers.append(" ").append(std::to_string(i * 7919 % 100003)).append("\n");
  }
  aux.insert(aux.find(" MOLECULAR_WEIGHT", aux.find("Propyl radical")), " BIG[99999]=\n" + numbers);
  const std::string packed = compress(format.compressor, aux);
  const std::string cut = packed.substr(0, packed.size() * 2 / 3);
  const std::string name = "cut.aux" + format.suffix;
  struct Case {
    std::string how;
    std::vector<std::string> arguments;
    bool throughPipe;
  };
  const std::vector<Case> cases = {{"to standard output", {"-c", "name", "-o", "-", name}, false},
                                   {"through a pipe", {"-c", "name", "-"}, true},
                                   {"to a table file", {"-c", "name", name}, false}};
  for (const Case& c : cases) {
    TemporaryDirectory d;
    writeFile(d.file(name), cut);
    writeFile(d.file("cut.mgx"), kOldTable);
    RunOptions options;
    options.standardOutputIsData = true;
    if (c.throughPipe) options.standardInput = cut;
    const RunResult result = runTabrix(d, c.arguments, options);
    EXPECT_EQ(result.exitStatus, 1) << c.how;
    EXPECT_NE(result.standardError.find("could not be decompressed"), std::string::npos) << c.how;
    EXPECT_EQ(result.standardOutput.find("Propyl radical"), std::string::npos) << c.how;
    // At most the rows of the blocks before it, each whole.
    EXPECT_EQ(result.standardOutput.find("\r\n\r\n"), std::string::npos) << c.how;
    EXPECT_EQ(std::string("NAME\r\n-\r\n2-Butene\r\nPyridazine\r\n").rfind(result.standardOutput, 0),
              0u)
        << c.how << ": " << result.standardOutput;
    EXPECT_EQ(readFile(d.file("cut.mgx")), kOldTable) << c.how;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedAuxFileCutInsideABlock, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return info.param.name; });

struct StreamCase {
  std::string name;
  std::vector<std::string> arguments;
  bool throughPipe;
  bool compressed;
  // Where the table goes: standard output when empty, else this file.
  std::string tableFile;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, GiveThePlainFilesTable) {
  const StreamCase& c = GetParam();
  TemporaryDirectory d;
  withAllColumns(d);
  RunOptions options;
  options.standardInput = c.compressed ? compress(Compressor::Gzip, kThreeJobs) : kThreeJobs;
  options.standardInputThroughPipe = c.throughPipe;
  options.standardOutputIsData = true;
  const RunResult result = runTabrix(d, c.arguments, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  if (c.tableFile.empty()) {
    EXPECT_TRUE(result.standardOutput == kThreeJobsTable);
  } else {
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(readFile(d.file(c.tableFile)) == kThreeJobsTable);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AuxFile, StandardStreams,
    ::testing::Values(StreamCase{"PipeToStandardOutput", {"-"}, true, false, ""},
                      StreamCase{"FileAsStandardInput", {"-"}, false, false, ""},
                      StreamCase{"CompressedPipe", {"-"}, true, true, ""},
                      StreamCase{"PipeToANamedTable", {"-o", "t.mgx", "-"}, true, false, "t.mgx"},
                      StreamCase{"OutputDashIsStandardOutput", {"-o", "-", "-"}, true, true, ""},
                      StreamCase{"LongOptionWithEquals", {"--output=u.mgx", "-"}, true, false,
                                 "u.mgx"}),
    [](const auto& info) { return info.param.name; });

TEST(TableName, OutputOptionNamesTheTable) {
  TemporaryDirectory d;
  withAllColumns(d);
  writeFile(d.file("jobs.aux"), kThreeJobs);
  mkdir(d.file("out").c_str(), 0755);
  EXPECT_EQ(runTabrix(d, {"--output", "out/named.mgx", "jobs.aux"}).exitStatus, 0);
  EXPECT_TRUE(readFile(d.file("out/named.mgx")) == kThreeJobsTable);
  EXPECT_FALSE(exists(d.file("jobs.mgx")));
  // To standard output from a file, the messages go to standard error.
  RunOptions options;
  options.standardOutputIsData = true;
  const RunResult result = runTabrix(d, {"-o", "-", "jobs.aux"}, options);
  EXPECT_TRUE(result.standardOutput == kThreeJobsTable);
  // A file whose name begins with a dash comes after "--".
  writeFile(d.file("-dash.aux"), kThreeJobs);
  EXPECT_EQ(runTabrix(d, {"--", "-dash.aux"}).exitStatus, 0);
  EXPECT_TRUE(readFile(d.file("-dash.mgx")) == kThreeJobsTable);
}

TEST(TableName, OutputNamingTheAuxFileIsRefused) {
  TemporaryDirectory d;
  withAllColumns(d);
  writeFile(d.file("jobs.aux"), kThreeJobs);
  const RunResult result = runTabrix(d, {"-o", "jobs.aux", "jobs.aux"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            messageLines({"The output file 'jobs.aux' is the AUX file itself; nothing was written"}));
  EXPECT_EQ(readFile(d.file("jobs.aux")), kThreeJobs);
}

TEST(StandardOutput, MessagesGoToStandardErrorThere) {
  TemporaryDirectory d;
  withAllColumns(d);
  RunOptions options;
  options.standardInput = compress(Compressor::Gzip, kThreeJobs).substr(0, 200);
  options.standardOutputIsData = true;
  const RunResult result = runTabrix(d, {"-"}, options);
  EXPECT_EQ(result.exitStatus, 1);
  // The rows go out as they come, a filter's way, and stop at the cut; no
  // message is among them.
  EXPECT_EQ(result.standardOutput.find("Tabrix:"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardError.find("Tabrix: AUX file '-' could not be decompressed: "),
            std::string::npos)
      << result.standardError;
  // Empty standard input holds no line.
  const RunResult empty = runTabrix(d, {"-"});
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_EQ(empty.standardOutput, "");
  EXPECT_EQ(empty.standardError,
            messageLines({"AUX file '-' exists, but does not contain any lines"}));
}

// A pipe whose writer pauses after two whole molecules and the start of a
// third: their rows reach standard output at once, a filter's way, and a
// reader that has what it wanted and goes away (head) ends the run while
// the pipe is still open. Also through a decompressor.
TEST(StandardOutput, RowsOfAPausingPipeComeAtOnceAndItsReaderCanEndTheRun) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();  // a broken pipe shows there only when written
  const std::size_t twoRows = nthLineEnd(kThreeJobsTable, 4);
  for (const bool compressed : {false, true}) {
    TemporaryDirectory d;
    withAllColumns(d);
    RunOptions options;
    options.standardInput = compressed ? compress(Compressor::Gzip, kThreeJobs) : kThreeJobs;
    options.standardInputHeldOpenUpTo = std::chrono::seconds(60);
    options.standardOutputIsData = true;
    options.standardOutputReadUpTo = twoRows;
    const RunResult result = runTabrix(d, {"-"}, options);
    EXPECT_TRUE(result.endedBeforeItsInput) << "compressed: " << compressed;
    EXPECT_EQ(result.endingSignal, SIGPIPE) << "compressed: " << compressed;
    EXPECT_TRUE(result.standardOutput == kThreeJobsTable.substr(0, twoRows));
    EXPECT_EQ(result.standardError, "");
  }
}

// A file far larger than the memory the run may have: 2 GB of empty lines
// before the molecules (a sparse file, which costs almost no disk), under an
// address-space limit of 200 MB. One of the lines is a single gigabyte. And
// a block of 96 MB under that limit, all key lines.
TEST(LargeAuxFile, ConvertsUnderAMemoryLimitFarBelowItsSize) {
  TABRIX_SKIP_ON_WINDOWS_TARGET();
#ifdef TABRIX_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
#else
  TemporaryDirectory d;
  withAllColumns(d);
  const std::string path = d.file("large.aux");
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  const off_t hole = off_t{2} << 30;
  for (off_t at = 0; at < hole / 2; at += off_t{1} << 20) ASSERT_EQ(pwrite(file, "\n", 1, at), 1);
  ASSERT_EQ(pwrite(file, kThreeJobs.data(), kThreeJobs.size(), hole),
            static_cast<ssize_t>(kThreeJobs.size()));
  close(file);
  RunOptions limits;
  limits.addressSpaceLimit = 200u << 20;
  const RunResult result = runTabrix(d, {"large.aux"}, limits);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(readFile(d.file("large.mgx")) == kThreeJobsTable);
  // A molecule block of thirty million key lines that no lookup looks for.
  const std::size_t second = kThreeJobs.find(" START OF KYRAL FILE", 1);
  std::string keyLines = kThreeJobs.substr(0, second);
  keyLines.reserve(keyLines.size() + (96u << 20) + kThreeJobs.size());
  while (keyLines.size() < (96u << 20)) keyLines += " AB\n AB\n AB\n AB\n AB\n AB\n AB\n AB\n";
  keyLines += kThreeJobs.substr(second);
  writeFile(d.file("keys.aux"), keyLines);
  const RunResult keys = runTabrix(d, {"keys.aux"}, limits);
  EXPECT_EQ(keys.exitStatus, 0) << keys.standardError;
  EXPECT_TRUE(readFile(d.file("keys.mgx")) == kThreeJobsTable);
#endif
}

}  // namespace
}  // namespace tabrix::testing
