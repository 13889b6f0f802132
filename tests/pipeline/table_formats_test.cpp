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

// The order counts. The test edits a copy of the second file, whose title is Propanal, and the
// script looks at the STATE of the first row, which comes from the first file.
const std::vector<std::string> kFixtures = {
    "ci_excited_propynal",     "closed_shell_propanal",      "cosmo_ethylamine",
    "ion_methylammonium",      "multi_three_jobs",           "older_method_mndo_butanone",
    "pka_butanoic_acid",       "symmetric_allene",           "uhf_hydroxymethyl_radical",
};

// Gathers the failure texts of a run, one a line, so that a failed expectation can print them;
// notes are dropped because no check looks at them.
class CollectedReport : public RunReport {
 public:
  void failure(std::string_view text) override { messages.append(text).append("\n"); }
  void note(std::string_view) override {}
  std::string messages;
};

// Positions count from 1, so the loop includes kPropertyCount itself. Selecting them in rising
// order gives all the tables the same columns, which lets the script pair the cells of two tables
// by their place in the row.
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
  // All inputs go into the single entry of plan.tables, one after another in the order of the
  // inputs. The script relies on this when it compares row n of one table with row n of another.
  plan.mode = TableMode::OneOfAll;
  plan.tables.push_back({table, false});
  for (const std::string& input : inputs) {
    // The size is taken from the file now, so every input must be on disk before this call;
    // file_size throws for a path that does not exist.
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
  // An EXPECT records a failed run with its messages but does not leave the test. The caller goes
  // on to read whatever table there is, so later failures may only follow from this one.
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

# The mgx table keeps a text's bytes as they stand: read them as bytes.
with open(mgx_path, newline='', encoding='utf-8', errors='surrogateescape') as f:
    mgx = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
names, units, mgx_rows = mgx[0], mgx[1], mgx[2:]
header = [n + ('' if u == '-' else ' (' + u + ')') for n, u in zip(names, units)]
# How the mgx table shows a value the block does not hold.
not_held = {'0.', '0', ''}

def rounds_to(value, mgx_cell):
    """The mgx cell is the value rounded to six decimals (the table's own
    rounding decides a value halfway between two millionths)."""
    if mgx_cell == '*' * 13:
        return value != value or value in (float('inf'), float('-inf'))
    return abs(value - float(mgx_cell)) <= 5.0000001e-7

def as_number(text):
    try:
        return float(text)
    except ValueError:
        return None

def significant_digits(text):
    mantissa = text.lower().split('e')[0].lstrip('-').replace('.', '')
    return len(mantissa.strip('0'))

def as_data_tools_read(mgx_text):
    """A text of the mgx table as a table for data tools holds it: UTF-8,
    a text that is not taken for Windows-1252."""
    raw = mgx_text.encode('utf-8', 'surrogateescape')
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        return raw.decode('cp1252')

def same_cell(cell, mgx_cell):
    """The cell of a table for data tools says what the mgx cell says: the
    same text, or for a real every digit of the value the mgx cell rounds
    (the shortest text that reads back to the same double)."""
    mgx_cell = mgx_cell.strip(' ')
    if cell == '':
        return mgx_cell in not_held
    if cell == mgx_cell:
        return True
    value = as_number(cell)
    if value is None or as_number(mgx_cell) is None and mgx_cell != '*' * 13:
        return cell == as_data_tools_read(mgx_cell)
    return significant_digits(cell) == significant_digits(repr(value)) and rounds_to(value, mgx_cell)

for path, delimiter, quoting in ((csv_path, ',', csv.QUOTE_MINIMAL),
                                 (tsv_path, '\t', csv.QUOTE_NONE)):
    # Strictly UTF-8: a text that is not fails the reading here.
    with open(path, newline='', encoding='utf-8') as f:
        text = f.read()
    check('\r' not in text, path + ': a carriage return')
    rows = list(csv.reader(io.StringIO(text), delimiter=delimiter, quoting=quoting))
    check(rows[0] == header, path + ': header ' + repr(rows[0]))
    check(len(rows) == len(mgx_rows) + 1, path + ': %d rows' % len(rows))
    for number, (row, mgx_row) in enumerate(zip(rows[1:], mgx_rows), 1):
        check(len(row) == len(header), path + ': row %d has %d cells' % (number, len(row)))
        for name, cell, mgx_cell in zip(header, row, mgx_row):
            check(same_cell(cell, mgx_cell),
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
                check(rounds_to(value, mgx_cell.strip(' ')),
                      '%s: %s %r, mgx %r' % (path, column, value, mgx_cell))
    check(table['STATE'][0] == 'CLOSED SHELL' or table['STATE'][0] == '1 TRIPLET A"',
          path + ': STATE ' + repr(table['STATE'][0]))
    # The molecule made for these rules: its Latin-1 title in UTF-8, and a
    # gradient of 0.4D-06, which the mgx table rounds to 0.
    made = table[table['COMMENT'] == 'made for the table rules']
    check(len(made) == 1, path + ': the made molecule')
    if len(made) == 1:
        check(made['NAME'].iloc[0] == 'Caf\u00e9 \u00b5-oxo \u20ac', path + ': NAME ' + repr(made['NAME'].iloc[0]))
        check(made['GRADIENT_NORM (Kcal/mol/Angstrom)'].iloc[0] == 4e-07, path + ': the gradient')

for path, delimiter in ((empty_csv, ','), (empty_tsv, '\t')):
    table = pandas.read_csv(path, sep=delimiter)
    check(table.shape == (0, len(header)), path + ': shape ' + repr(table.shape))
    check(list(table.columns) == header, path + ': columns')

print('\n'.join(problems))
sys.exit(1 if problems else 0)
)PY";

// An absolute path, since it serves both as the file whose existence is checked and as the program
// to start.
constexpr const char* kPython = "/usr/bin/python3";

bool pandasAvailable() {
  // Without the interpreter there is nothing to run, and the answer is no before a directory is
  // made or a process started.
  if (!std::filesystem::exists(kPython)) return false;
  TemporaryDirectory directory;
  testing::RunOptions options;
  options.workingDirectory = directory.path();
  return testing::runProgram(kPython, {"-c", "import pandas"}, options).exitStatus == 0;
}

// Writes the same molecules as mgx, csv and tsv, then lets the script judge the two others by the
// mgx table. The cells can't be compared as plain text: mgx rounds reals to six decimals and fills
// in missing values, while the others keep every digit and leave missing cells empty.
TEST(TablesForDataTools, ReadBackWithPythonAsTheMgxTableWithEmptyMissingValues) {
  // GTEST_SKIP returns from the test, so a machine without pandas reports a skip, not a failure,
  // and no conversion runs.
  if (!pandasAvailable()) GTEST_SKIP() << "needs " << kPython << " with pandas";
  TemporaryDirectory directory;
  std::vector<std::string> inputs;
  for (const std::string& fixture : kFixtures) {
    inputs.push_back(std::string(TABRIX_TEST_DATA) + "/fixtures/" + fixture + ".aux");
  }
  // A molecule whose title KYRAL on Windows wrote in its code page, with a
  // gradient the mgx table rounds to 0.
  std::string made = testing::readFile(inputs[1]);
  // Changes the first occurrence only. ASSERT_NE returns from this lambda and not from the test:
  // if a fixture no longer holds the text, the failure is recorded, the copy stays as it was and
  // the test continues. The new text may differ in length from the old.
  const auto replace = [&made](std::string_view from, std::string_view to) {
    const std::size_t at = made.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    made.replace(at, from.size(), to);
  };
  // In Windows-1252 the bytes E9, B5 and 80 are é, µ and €. In these places they are not valid
  // UTF-8, so the csv and tsv tables can pass the script's strict UTF-8 reading only if the title
  // was converted.
  replace("TITLE=\"Propanal\"", "TITLE=\"Caf\xE9 \xB5-oxo \x80\"");
  // The script finds the made molecule by this comment and expects exactly one such row, so the
  // text must be the same here and there.
  replace("COMMENTS=\"gas phase\"", "COMMENTS=\"made for the table rules\"");
  // The D is a Fortran exponent: 0.4D-06 is 4e-07, which six decimals show as 0. The script
  // demands exactly 4e-07 from the other tables, so a value that passed through the mgx rounding
  // would fail.
  replace("GRADIENT_NORM:KCAL/MOL/ANGSTROM=+0.715822D+00", "GRADIENT_NORM:KCAL/MOL/ANGSTROM=+0.4D-06");
  // The made file goes last, so the rows of the fixtures stay in front of it and the first row is
  // still that of the first fixture.
  inputs.push_back(directory.file("made.aux"));
  testing::writeFile(inputs.back(), made);
  const std::string noMolecule = directory.file("no-molecule.aux");
  // A start and an end with no molecule between them. convert expects no failure here either: such
  // a file is valid input that gives no rows.
  testing::writeFile(noMolecule, " START OF KYRAL PROGRAM\n END OF KYRAL PROGRAM\n");
  // The three runs must get the same inputs in the same order, since the script matches their rows
  // by number.
  convert(inputs, directory.file("all.mgx"), TableFormat::Mgx);
  convert(inputs, directory.file("all.csv"), TableFormat::Csv);
  convert(inputs, directory.file("all.tsv"), TableFormat::Tsv);
  convert({noMolecule}, directory.file("empty.mgx"), TableFormat::Mgx);
  convert({noMolecule}, directory.file("empty.csv"), TableFormat::Csv);
  convert({noMolecule}, directory.file("empty.tsv"), TableFormat::Tsv);
  // Without a molecule the mgx table stays empty, and the others have
  // their header line.
  EXPECT_EQ(testing::readFile(directory.file("empty.mgx")), "");
  // The nine characters of "NUM,NAME," are enough to show that a header is there; the script
  // compares the whole of it. An empty file gives an empty substr and fails the comparison without
  // throwing.
  EXPECT_EQ(testing::readFile(directory.file("empty.csv")).substr(0, 9), "NUM,NAME,");

  // The script lies beside the tables and runs in their directory, so short relative names do as
  // arguments. Their order must be that in which the script unpacks sys.argv[1:6].
  testing::writeFile(directory.file("read_back.py"), kReadBack);
  testing::RunOptions options;
  options.workingDirectory = directory.path();
  const testing::RunResult result = testing::runProgram(
      kPython,
      {"read_back.py", "all.mgx", "all.csv", "all.tsv", "empty.csv", "empty.tsv"}, options);
  // The script prints each problem on its standard output and exits with 1. If it stops on an
  // exception instead, the traceback is on standard error, so both are shown.
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
}

}  // namespace
}  // namespace tabrix
