// The tables for data tools, written by the pipeline as a run writes them:
// every fixture into one table in each format, read back with Python's csv
// module and with pandas as a user reads them, cell by cell against the mgx
// table of the same run.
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

const std::vector<std::string> kFixtures = {
    "ci_excited_propynal",     "closed_shell_propanal",      "cosmo_ethylamine",
    "ion_methylammonium",      "multi_three_jobs",           "older_method_mndo_butanone",
    "pka_butanoic_acid",       "symmetric_allene",           "uhf_hydroxymethyl_radical",
};

class CollectedReport : public RunReport {
 public:
  void failure(std::string_view text) override { messages.append(text).append("\n"); }
  void note(std::string_view) override {}
  std::string messages;
};

PropertySelection everyProperty() {
  PropertySelection selection;
  for (std::size_t p = 1; p <= kPropertyCount; ++p) selection.positions.push_back(p);
  return selection;
}

// One table of the inputs, as "-o table" writes it, on a few threads and in
// small segments, so that the rows of a file are composed apart and
// numbered by the sink.
void convert(const std::vector<std::string>& inputs, const std::string& table, TableFormat format) {
  RunPlan plan;
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({table, false});
  for (const std::string& input : inputs) {
    plan.inputs.push_back({input, false, 0, std::filesystem::file_size(input)});
  }
  plan.threads = 3;
  plan.format = format;
  PipelineOptions options;
  options.segmentBytes = 4096;
  options.chunkBytes = 4096;
  options.showProgress = false;
  CollectedReport report;
  const RunOutcome outcome = runPipeline(plan, everyProperty(), report, options);
  EXPECT_FALSE(outcome.anyFailed) << report.messages;
}

// Checks the tables given as arguments and prints what is wrong, one
// problem a line.
constexpr const char* kReadBack = R"PY(
import csv, io, sys
import pandas

mgx_path, csv_path, tsv_path, empty_csv, empty_tsv = sys.argv[1:6]
problems = []

def check(condition, what):
    if not condition:
        problems.append(what)

with open(mgx_path, newline='') as f:
    mgx = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
names, units, mgx_rows = mgx[0], mgx[1], mgx[2:]
header = [n + ('' if u == '-' else ' (' + u + ')') for n, u in zip(names, units)]
# How the mgx table shows a value the block does not hold.
not_held = {'0.', '0', ''}

for path, delimiter, quoting in ((csv_path, ',', csv.QUOTE_MINIMAL),
                                 (tsv_path, '\t', csv.QUOTE_NONE)):
    with open(path, newline='') as f:
        text = f.read()
    check('\r' not in text, path + ': a carriage return')
    rows = list(csv.reader(io.StringIO(text), delimiter=delimiter, quoting=quoting))
    check(rows[0] == header, path + ': header ' + repr(rows[0]))
    check(len(rows) == len(mgx_rows) + 1, path + ': %d rows' % len(rows))
    for number, (row, mgx_row) in enumerate(zip(rows[1:], mgx_rows), 1):
        check(len(row) == len(header), path + ': row %d has %d cells' % (number, len(row)))
        for name, cell, mgx_cell in zip(header, row, mgx_row):
            check(cell == mgx_cell.strip(' ') or (cell == '' and mgx_cell in not_held),
                  '%s: row %d, %s: %r where mgx has %r' % (path, number, name, cell, mgx_cell))

    table = pandas.read_csv(path, sep=delimiter)
    check(table.shape == (len(mgx_rows), len(header)), path + ': shape ' + repr(table.shape))
    check(list(table.columns) == header, path + ': pandas columns ' + repr(list(table.columns)))
    check(table['NUM'].tolist() == list(range(1, len(mgx_rows) + 1)), path + ': NUM')
    # No fixture has an electronic energy, so none has a total energy.
    for name in ('ELECTRONIC ENERGY (eV)', 'TOTAL ENERGY (eV)'):
        check(table[name].isna().all(), path + ': ' + name + ' not NaN')
    pka = table['NAME'] == 'Butanoic acid'
    for name in ('PKA ATOM', 'PKA VALUE'):
        check((table[name].notna() == pka).all(), path + ': ' + name)
    check((table['SOMO (eV)'].notna() == (table['NO. OF OPEN LEVELS'] > 0)).all(), path + ': SOMO')
    for name, unit in zip(names, units):
        column = name + ('' if unit == '-' else ' (' + unit + ')')
        if unit != '-':
            check(table[column].dtype == 'float64', path + ': ' + column + ' is ' + str(table[column].dtype))
    for number, mgx_row in enumerate(mgx_rows):
        for column, mgx_cell in zip(header, mgx_row):
            value = table[column][number]
            if table[column].dtype == 'float64' and not pandas.isna(value):
                check(value == float(mgx_cell), '%s: %s %r, mgx %r' % (path, column, value, mgx_cell))
    check(table['STATE'][0] == 'CLOSED SHELL' or table['STATE'][0] == '1 TRIPLET A"',
          path + ': STATE ' + repr(table['STATE'][0]))

for path, delimiter in ((empty_csv, ','), (empty_tsv, '\t')):
    table = pandas.read_csv(path, sep=delimiter)
    check(table.shape == (0, len(header)), path + ': shape ' + repr(table.shape))
    check(list(table.columns) == header, path + ': columns')

print('\n'.join(problems))
sys.exit(1 if problems else 0)
)PY";

constexpr const char* kPython = "/usr/bin/python3";

bool pandasAvailable() {
  if (!std::filesystem::exists(kPython)) return false;
  TemporaryDirectory directory;
  testing::RunOptions options;
  options.workingDirectory = directory.path();
  return testing::runProgram(kPython, {"-c", "import pandas"}, options).exitStatus == 0;
}

TEST(TablesForDataTools, ReadBackWithPythonAsTheMgxTableWithEmptyMissingValues) {
  if (!pandasAvailable()) GTEST_SKIP() << "needs " << kPython << " with pandas";
  TemporaryDirectory directory;
  std::vector<std::string> inputs;
  for (const std::string& fixture : kFixtures) {
    inputs.push_back(std::string(TABRIX_TEST_DATA) + "/fixtures/" + fixture + ".aux");
  }
  const std::string noMolecule = directory.file("no-molecule.aux");
  testing::writeFile(noMolecule, " START OF KYRAL PROGRAM\n END OF KYRAL PROGRAM\n");
  convert(inputs, directory.file("all.mgx"), TableFormat::Mgx);
  convert(inputs, directory.file("all.csv"), TableFormat::Csv);
  convert(inputs, directory.file("all.tsv"), TableFormat::Tsv);
  convert({noMolecule}, directory.file("empty.mgx"), TableFormat::Mgx);
  convert({noMolecule}, directory.file("empty.csv"), TableFormat::Csv);
  convert({noMolecule}, directory.file("empty.tsv"), TableFormat::Tsv);
  // Without a molecule the mgx table stays empty, and the others have
  // their header line.
  EXPECT_EQ(testing::readFile(directory.file("empty.mgx")), "");
  EXPECT_EQ(testing::readFile(directory.file("empty.csv")).substr(0, 9), "NUM,NAME,");

  testing::writeFile(directory.file("read_back.py"), kReadBack);
  testing::RunOptions options;
  options.workingDirectory = directory.path();
  const testing::RunResult result = testing::runProgram(
      kPython,
      {"read_back.py", "all.mgx", "all.csv", "all.tsv", "empty.csv", "empty.tsv"}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
}

}  // namespace
}  // namespace tabrix
