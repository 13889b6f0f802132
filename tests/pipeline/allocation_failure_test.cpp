// Memory that runs out anywhere in a run: the N-th allocation of the run
// fails, for every N up to the allocations the run makes, on one thread and
// on four, for a regular file, compressed ones and a compressed archive, in
// the pipeline's every kind of task.
// Every such run either gives the table of a run without the failure, or
// tells that memory ran out and fails, leaving the old table as it was.
// This program replaces the allocation functions, so that the failure can
// be made to happen at any of them, inside tasks of every kind.
#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/decompression.h"
#include "pipeline/messages.h"
#include "pipeline/run_pipeline.h"
#include "support/archive.h"
#include "support/catalogue_position.h"
#include "support/compress.h"
#include "support/kept_conversion.h"
#include "support/memory_reader.h"
#include "support/reference_rows.h"
#include "support/run_program.h"
#include "table/table_head.h"

namespace {

// The allocations left before the one that fails; below zero, none fails.
std::atomic<long> gAllocationsLeft{-1};
// The allocations made while counting.
std::atomic<long> gAllocations{0};

bool allocationFails() {
  if (gAllocationsLeft.load(std::memory_order_relaxed) < 0) return false;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return gAllocationsLeft.fetch_sub(1, std::memory_order_relaxed) == 0;
}

void* allocate(std::size_t size) {
  if (allocationFails()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
  if (allocationFails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::size_t alignment) {
  if (allocationFails()) throw std::bad_alloc();
  void* memory = nullptr;
  if (posix_memalign(&memory, std::max(alignment, sizeof(void*)), size == 0 ? 1 : size) == 0) {
    return memory;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace tabrix {
namespace {

using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

class KeptReport : public RunReport {
 public:
  void failure(std::string_view text) override { failures.emplace_back(text); }
  void note(std::string_view) override {}
  std::vector<std::string> failures;
};

std::string fixture(const std::string& name) {
  return readFile(std::string(TABRIX_TEST_DATA) + "/fixtures/" + name + ".aux");
}

PropertySelection selection() { return testing::selectionOf({"NUM", "NAME", "HOMO", "STATUS"}); }

struct Outcome {
  bool failed = false;
  bool threw = false;
  bool messageLost = false;
  std::string table;
  std::vector<std::string> failures;
};

// One run of the input into all.mgx, over an old table, with the
// allocation after `allocations` failing (none when negative).
Outcome convert(const TemporaryDirectory& d, const std::string& name, unsigned threads,
                long allocations, const PipelineOptions& options) {
  writeFile(d.file("all.mgx"), "the old table\r\n");
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({d.file("all.mgx"), false});
  const std::string path = d.file(name);  // the plan's input is a view of it
  plan.inputs.push_back({path, false, 0, 0});
  plan.threads = threads;
  Outcome outcome;
  KeptReport report;
  gAllocations = 0;
  gAllocationsLeft = allocations;
  try {
    const RunOutcome ran = runPipeline(plan, selection(), report, options);
    outcome.failed = ran.anyFailed;
    outcome.messageLost = ran.messageLost;
  } catch (const std::bad_alloc&) {
    outcome.threw = true;
  }
  gAllocationsLeft = -1;
  outcome.failures = std::move(report.failures);
  outcome.table = readFile(d.file("all.mgx"));
  return outcome;
}

struct AllocationCase {
  const char* name;
  std::string file;  // the input's name
  std::string bytes;
  PipelineOptions options;
};

PipelineOptions small() {
  PipelineOptions options;
  options.showProgress = false;
  options.segmentBytes = 16 << 10;
  options.chunkBytes = 16 << 10;
  options.readBytes = 8 << 10;
  return options;
}

// Blocks larger than a segment, read in parts by every thread; and rows
// ahead of the writer spilled to a file, beyond a budget of nothing.
PipelineOptions largeBlocksAndSpills() {
  PipelineOptions options = small();
  options.segmentBytes = 4 << 10;
  options.largeBlockBytes = 6 << 10;
  options.memoryBudget = 0;
  return options;
}

// Chunks of a stream large enough to be converted by any thread, not the
// one that split them off.
PipelineOptions largeChunks() {
  PipelineOptions options = small();
  options.chunkBytes = 80 << 10;
  return options;
}

// A compressed file decoded unit by unit on threads of its own, however
// small, the blocks of each unit converted there.
PipelineOptions unitsOnThreads() {
  PipelineOptions options = small();
  options.decodedOnThreadsFrom = 0;
  return options;
}

std::vector<AllocationCase> allocationCases() {
  std::string text;
  for (const char* name : {"closed_shell_propanal", "multi_three_jobs", "force_thermo_ammonia",
                           "uhf_hydroxymethyl_radical"}) {
    text += fixture(name);
  }
  const std::string archive = testing::makeArchive(
      testing::ArchiveFormat::TarGz, {{"a.aux", text}, {"b.aux", fixture("pka_butanoic_acid")}});
  return {
      {"PlainFile", "run.aux", text, small()},
      {"PlainFileOfLargeBlocks", "run.aux", text, largeBlocksAndSpills()},
      {"Gzip", "run.aux.gz", testing::compress(testing::Compressor::Gzip, text), small()},
      {"GzipInLargeChunks", "run.aux.gz",
       testing::compress(testing::Compressor::Gzip, text + text + text), largeChunks()},
      {"XzOfLargeBlocks", "run.aux.xz", testing::compress(testing::Compressor::Xz, text),
       largeBlocksAndSpills()},
      {"ZstdFramesConvertedOnThreads", "run.aux.zst", testing::pzstd(text, 3001), unitsOnThreads()},
      {"XzBlocksConvertedOnThreads", "run.aux.xz", testing::xzInBlocks(text, 3001), unitsOnThreads()},
      {"TarGzOfTwoAuxFiles", "runs.tar.gz", archive, small()},
      {"TarGzOfTwoAuxFilesSpilled", "runs.tar.gz", archive, largeBlocksAndSpills()},
  };
}

class AllocationFailure : public ::testing::TestWithParam<AllocationCase> {};

// Every allocation of the run in turn is made to fail (a few hundred of
// them, spread evenly over the run, when there are more).
TEST_P(AllocationFailure, GivesTheWholeTableOrTellsAndKeepsTheOldTable) {
  const AllocationCase& c = GetParam();
  TemporaryDirectory d;
  writeFile(d.file(c.file), c.bytes);
  const std::string outOfMemory = messages::fill(messages::kOutOfMemory, {.file = d.file(c.file)});
  for (const unsigned threads : {1u, 4u}) {
    const Outcome whole = convert(d, c.file, threads, -1, c.options);
    ASSERT_FALSE(whole.failed);
    ASSERT_NE(whole.table, "the old table\r\n");
    (void)convert(d, c.file, threads, 1L << 40, c.options);
    const long made = gAllocations.load();
    const long step = made > 600 ? made / 600 : 1;
    for (long n = 0; n <= made; n += step) {
      const Outcome run = convert(d, c.file, threads, n, c.options);
      const std::string where = std::to_string(threads) + " threads, allocation " +
                                std::to_string(n) + " of " + std::to_string(made);
      if (!run.failed && !run.threw) {
        EXPECT_TRUE(run.table == whole.table)
            << where << ": " << testing::firstDifference(whole.table, run.table);
        continue;
      }
      EXPECT_EQ(run.table, "the old table\r\n") << where;
      // A run that ended by the exception has its message told by its
      // caller; one that failed told it, or told that one was lost.
      if (!run.threw) {
        EXPECT_TRUE(run.messageLost || run.failures == std::vector<std::string>{outOfMemory})
            << where << ": " << (run.failures.empty() ? "no message" : run.failures[0]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInputPath, AllocationFailure, ::testing::ValuesIn(allocationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The units of a compressed file decoded on threads of their own (zstd
// frames, bzip2 and xz blocks), their blocks converted there or not, the
// N-th allocation failing for every N, the threads' own among them: the
// whole text, or std::bad_alloc from the decompressor, never a thread left
// running or a text cut short.
TEST(AllocationFailureOfUnitsOnThreads, GivesTheWholeTextOrThrows) {
  std::string text;
  for (int i = 0; text.size() < 1000000; ++i) text.append(" ").append(std::to_string(i * 7919 % 100003)).append("\n");
  struct Case {
    const char* name;
    ContentKind kind;
    std::string packed;
  };
  const std::vector<Case> cases = {
      {"zstd frames", ContentKind::Zstd, testing::pzstd(text, 50000)},
      {"bzip2 blocks", ContentKind::Bzip2, testing::compress(testing::Compressor::Bzip2, text)},
      {"xz blocks", ContentKind::Xz, testing::xzInBlocks(text, 200000)},
  };
  for (const Case& c : cases) {
    for (const bool converting : {false, true}) {
      const auto decode = [&](long failing, bool& threw) {
        std::string out;
        threw = false;
        gAllocations.store(0);
        gAllocationsLeft.store(failing);
        try {
          const std::unique_ptr<Decompressor> decompressor = decompressorOf(
              c.kind, std::make_unique<testing::MemoryReader>(c.packed),
              {4, std::size_t{64} << 20, kDecodedOnThreadsFrom});
          if (converting) {
            ReadFailure failure;
            out = testing::readConverted(*decompressor, failure);
          } else {
            std::vector<char> buffer(1 << 16);
            for (std::int64_t got = 0; (got = decompressor->read(buffer.data(), buffer.size())) > 0;) {
              out.append(buffer.data(), static_cast<std::size_t>(got));
            }
          }
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        gAllocationsLeft.store(-1);
        return out;
      };
      bool threw = false;
      ASSERT_EQ(decode(std::numeric_limits<long>::max(), threw), text) << c.name << " " << converting;
      const long made = gAllocations.load();
      for (long n = 0; n <= made; ++n) {
        const std::string out = decode(n, threw);
        EXPECT_TRUE(threw || out == text)
            << c.name << (converting ? ", converted" : "") << ": allocation " << n << " of " << made;
      }
    }
  }
}

}  // namespace
}  // namespace tabrix
