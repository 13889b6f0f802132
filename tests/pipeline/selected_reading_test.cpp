// A selection's rows read only what its properties need of each block: a
// property alone must give the very cells it gives among every property,
// in each table format, for blocks held whole and for blocks too large to
// hold.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/run_pipeline.h"
#include "support/run_program.h"
#include "table/column_table.h"

namespace tabrix {
namespace {

using testing::TemporaryDirectory;

class CollectedReport : public RunReport {
 public:
  void failure(std::string_view text) override { messages.append(text).append("\n"); }
  void note(std::string_view) override {}
  std::string messages;
};

// The run's plan names its inputs by views: the paths outlive it.
const std::vector<std::string>& fixturePaths() {
  static std::vector<std::string> paths;
  if (!paths.empty()) return paths;
  const std::filesystem::path folder = std::filesystem::path(TABRIX_TEST_DATA) / "fixtures";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The table's lines, without their line ends (CR LF or LF), each cut into
// its cells at the tabs (no fixture's text holds a tab).
using Cells = std::vector<std::vector<std::string>>;

Cells cellsOf(const std::string& table) {
  Cells lines;
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    const std::size_t next = end + 1;
    if (end > start && table[end - 1] == '\r') --end;
    std::vector<std::string> cells;
    std::size_t cell = start;
    for (std::size_t tab; (tab = table.find('\t', cell)) < end; cell = tab + 1) {
      cells.push_back(table.substr(cell, tab - cell));
    }
    cells.push_back(table.substr(cell, end - cell));
    lines.push_back(std::move(cells));
    start = next;
  }
  return lines;
}

struct Conversion {
  TableFormat format;
  std::size_t largeBlockBytes;  // below a block's size, the block is not held
};

Cells convert(const PropertySelection& selection, const Conversion& conversion) {
  TemporaryDirectory directory;
  const std::string table = directory.file("all.mgx");
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({table, false});
  for (const std::string& input : fixturePaths()) {
    plan.inputs.push_back({input, false, 0, std::filesystem::file_size(input)});
  }
  plan.threads = 2;
  plan.format = conversion.format;
  PipelineOptions options;
  options.segmentBytes = 4096;
  options.largeBlockBytes = conversion.largeBlockBytes;
  options.showProgress = false;
  CollectedReport report;
  const RunOutcome outcome = runPipeline(plan, selection, report, options);
  EXPECT_FALSE(outcome.anyFailed) << report.messages;
  return cellsOf(testing::readFile(table));
}

TEST(SelectedReading, EachPropertyAloneGivesItsCellsOfTheWholeTable) {
  PropertySelection every;
  for (std::size_t p = 1; p <= kPropertyCount; ++p) every.positions.push_back(p);
  const std::vector<Conversion> conversions = {
      {TableFormat::Mgx, std::size_t{1} << 20},
      {TableFormat::Tsv, std::size_t{1} << 20},
      {TableFormat::Tsv, 4096},
  };
  for (const Conversion& conversion : conversions) {
    const Cells whole = convert(every, conversion);
    ASSERT_GT(whole.size(), 2u);
    std::size_t firstColumn = 0;
    for (std::size_t p = 1; p <= kPropertyCount; ++p) {
      const Property& property = propertyAt(p);
      const Cells alone = convert({{p}}, conversion);
      ASSERT_EQ(alone.size(), whole.size()) << property.name;
      for (std::size_t line = 0; line < whole.size(); ++line) {
        const std::vector<std::string> wanted(
            whole[line].begin() + static_cast<std::ptrdiff_t>(firstColumn),
            whole[line].begin() + static_cast<std::ptrdiff_t>(firstColumn + property.columnCount));
        EXPECT_EQ(alone[line], wanted)
            << property.name << ", line " << line + 1 << ", large blocks from "
            << conversion.largeBlockBytes << " bytes";
      }
      firstColumn += property.columnCount;
    }
  }
}

}  // namespace
}  // namespace tabrix
