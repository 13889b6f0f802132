// What the fuzz targets share: the check that aborts, the table the rules
// give for a text read whole and molecule by molecule, and a run of the
// real pipeline, with its threads, over files and pipes.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/electronic_structure.h"
#include "auxfile/aux_line_store.h"
#include "input/archive_members.h"
#include "input/content_kind.h"
#include "input/decompression.h"
#include "pipeline/run_pipeline.h"
#include "support/reference_rows.h"
#include "table/column_table.h"
#include "table/row_composition.h"
#include "table/table_head.h"
#include "table/table_writer.h"

namespace tabrix::fuzzing {

inline void check(bool condition) {
  if (!condition) std::abort();
}

// Every property once, in catalogue order.
inline const PropertySelection& allColumns() {
  static const PropertySelection selection = [] {
    PropertySelection all;
    for (std::size_t position = 1; position <= kPropertyCount; ++position) {
      all.positions.push_back(position);
    }
    return all;
  }();
  return selection;
}

// Whether bytes begin like a compressed file or an archive, which the
// pipeline reads as such rather than as the text of an aux file.
inline bool looksPacked(std::string_view bytes) {
  return isCompressed(recognizeContent(bytes)) || archiveKindOf(bytes) != ArchiveKind::None;
}

// A random source seeded by the input, for sizes and thread counts.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed | 1) {}
  std::uint32_t roll() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t size(std::size_t most) { return 1 + roll() % most; }

 private:
  std::uint32_t state_;
};

inline std::uint32_t seedOf(const std::uint8_t* data, std::size_t size) {
  std::uint32_t seed = static_cast<std::uint32_t>(size) * 2654435761u;
  for (std::size_t i = 0; i < size && i < 16; ++i) seed = seed * 31 + data[size - 1 - i];
  return seed;
}

// A folder of this process for the files of the runs, removed at its end.
inline const std::string& scratchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                       "/tabrix-fuzz-XXXXXX";
    check(::mkdtemp(name.data()) != nullptr);
    static const std::string removal = "rm -rf '" + name + "'";
    std::atexit([] { check(std::system(removal.c_str()) >= 0); });
    return name;
  }();
  return folder;
}

inline void writeScratch(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr);
  check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  check(std::fclose(file) == 0);
}

inline std::string readScratch(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char piece[65536];
  for (std::size_t got = 0; (got = std::fread(piece, 1, sizeof piece, file)) > 0;) {
    bytes.append(piece, got);
  }
  std::fclose(file);
  return bytes;
}

// Bytes given to the pipeline through a pipe, in pieces of random sizes,
// by a thread of their own: the pipeline reads the pipe as a stream.
class PipeInput {
 public:
  PipeInput(std::string bytes, Dice& dice) : bytes_(std::move(bytes)) {
    int ends[2];
    check(::pipe(ends) == 0);
    read_ = ends[0];
    write_ = ends[1];
    std::vector<std::size_t> pieces;
    for (std::size_t at = 0; at < bytes_.size();) {
      const std::size_t piece = std::min(bytes_.size() - at, dice.size(dice.roll() % 4 == 0 ? 70000 : 300));
      pieces.push_back(piece);
      at += piece;
    }
    writer_ = std::thread([this, pieces] {
      std::size_t at = 0;
      for (const std::size_t piece : pieces) {
        if (::write(write_, bytes_.data() + at, piece) != static_cast<ssize_t>(piece)) break;
        at += piece;
      }
      ::close(write_);
    });
  }
  ~PipeInput() {
    writer_.join();
    ::close(read_);
  }
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;
  // The pipe as a name the pipeline opens.
  std::string name() const { return "/proc/self/fd/" + std::to_string(read_); }

 private:
  std::string bytes_;
  int read_ = -1;
  int write_ = -1;
  std::thread writer_;
};

// What a run told, kept for checks.
class KeptReport : public RunReport {
 public:
  void failure(std::string_view text) override { failures.emplace_back(text); }
  void note(std::string_view) override {}
  std::vector<std::string> failures;
};

struct PipelineRun {
  std::string table;  // empty when none was written
  bool failed = false;
};

// One table of the inputs, written by the real pipeline with random sizes
// of segments, chunks and pieces, and a random number of threads.
inline PipelineRun runPipelineOn(const std::vector<std::string>& inputs,
                                 const PropertySelection& selection, Dice& dice) {
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  const std::string table = scratchFolder() + "/table.mgx";
  ::unlink(table.c_str());
  plan.tables.push_back({table, false});
  for (const std::string& input : inputs) plan.inputs.push_back({input, false, 0, 0});
  plan.threads = static_cast<unsigned>(dice.size(4));
  PipelineOptions options;
  options.segmentBytes = dice.size(dice.roll() % 2 == 0 ? 300 : 70000);
  options.chunkBytes = dice.size(dice.roll() % 2 == 0 ? 300 : 70000);
  options.readBytes = dice.size(dice.roll() % 2 == 0 ? 300 : 70000);
  options.largeBlockBytes = dice.size(dice.roll() % 2 == 0 ? 500 : 200000);
  options.memoryBudget = dice.size(dice.roll() % 2 == 0 ? 1000 : 1 << 20);
  // A compressed file of units, however small, decoded side by side and
  // its blocks converted where they are decoded, now and then.
  if (dice.roll() % 2 == 0) options.decodedOnThreadsFrom = 0;
  options.showProgress = false;
  KeptReport report;
  const RunOutcome outcome = runPipeline(plan, selection, report, options);
  return {readScratch(table), outcome.anyFailed};
}

// The table the rules give for texts read whole, one after the other, each
// with the name its rows' FILE shows; with its head when it has a row.
inline std::string rulesTable(const std::vector<std::pair<std::string_view, std::string>>& texts,
                              const PropertySelection& selection) {
  std::int64_t rows = 0;
  std::string table;
  for (const auto& [text, label] : texts) table += testing::referenceRows(text, selection, label, rows);
  if (rows > 0) table.insert(0, tableHead(selection, TableFormat::Mgx).lines);
  return table;
}

// What the fuzz targets of compressed files and archives do with their
// input. The bytes as a file of its own give no crash, whatever they hold.
// Then pack makes of them a compressed file or an archive (in the form the
// input's first byte chooses), now and then with a byte changed or cut off
// there, as its next bytes say; intact, the packed file must give the
// table intactTable() returns, unless it returns none (bytes that are
// packed themselves, read as such once unpacked).
template <typename Pack, typename IntactTable>
void fuzzPackedInput(const std::uint8_t* data, std::size_t size, const std::string& file,
                     Pack pack, IntactTable intactTable) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const PropertySelection& selection = allColumns();
  Dice dice(seedOf(data, size));
  writeScratch(file, input);
  runPipelineOn({file}, selection, dice);
  if (size < 4) return;
  std::string packed = pack(input, data[0]);
  const bool changed = (data[1] & 1) != 0;
  if (changed) {
    const std::size_t at = (static_cast<std::size_t>(data[2]) << 8 | data[3]) % packed.size();
    packed[at] = static_cast<char>(packed[at] ^ (data[size - 1] | 1));
    if ((data[1] & 2) != 0) packed.resize(at);  // cut off there instead
  }
  writeScratch(file, packed);
  const PipelineRun run = runPipelineOn({file}, selection, dice);
  if (changed) return;
  if (const std::optional<std::string> expected = intactTable()) {
    check(!run.failed);
    check(run.table == *expected);
  }
}

}  // namespace tabrix::fuzzing
