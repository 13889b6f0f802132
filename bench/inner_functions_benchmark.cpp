// The hot paths of a conversion on inputs made at run time: number reading,
// splitting lines of numbers, the marker-line search that cuts an input
// into blocks, indexing, the one-pass key search, a large block taken in
// pieces, cell formatting, and composing a row of every column.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/molecule_analysis.h"
#include "analysis/molecule_keys.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/large_block.h"
#include "auxfile/marker_lines.h"
#include "auxfile/number_conversion.h"
#include "table/cell_format.h"
#include "table/row_composition.h"
#include "table/table_format.h"
#include "table/table_writer.h"

namespace tabrix {
namespace {

// A molecule block shaped like the calculation program's: scalar key
// lines, an optimisation history and the orbital arrays.
std::string moleculeBlock(int number) {
  std::string block = " START OF KYRAL FILE\n KYRAL_VERSION=22.0.6\n DATE=\"Tue Dec 22 03:05:10 2026\"\n";
  block += " METHOD=PM7\n TITLE=\"molecule " + std::to_string(number) + "\"\n";
  block += " KEYWORDS=\" PM7 AUX\"\n COMMENTS=\"gas phase\"\n NUM_ELECTRONS=024\n";
  for (int i = 0; i < 20; ++i) {
    block += " HEAT_OF_FORM_UPDATED:KCAL/MOL=-0.438035D+02\n GRADIENT_UPDATED:KCAL/MOL/ANG=+0.642013D+02\n";
    block += " ATOM_X_UPDATED:ANGSTROMS[030]=\n";
    for (int j = 0; j < 10; ++j) block += "    1.0352   -0.0844    0.0300\n";
  }
  block += " HEAT_OF_FORMATION:KCAL/MOL=-0.448289D+02\n DIPOLE:DEBYE=+0.289000D+01\n";
  block += " EIGENVALUES[020]=\n";
  block += "  -23.509  -19.667  -16.852  -16.072  -14.736  -13.586  -13.400  -12.782  -12.141  -10.149\n";
  block += "    0.731    3.405    3.957    4.838    4.955    5.261    5.731    5.830    5.973    6.910\n";
  block += " MOLECULAR_ORBITAL_OCCUPANCIES[00020]=\n";
  block += " 2.0000 2.0000 2.0000 2.0000 2.0000 2.0000 2.0000 2.0000 2.0000 2.0000\n";
  block += " 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\n";
  return block;
}

std::string manyMolecules(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += moleculeBlock(i);
  return text;
}

void parseRealExponent(benchmark::State& state) {
  const std::string line = " HEAT_OF_FORMATION:KCAL/MOL=-0.448289D+02";
  for (auto _ : state) benchmark::DoNotOptimize(parseReal(line, 28));
}
BENCHMARK(parseRealExponent);

void splitNumbersLine(benchmark::State& state) {
  const std::string line =
      "  -23.509  -19.667  -16.852  -16.072  -14.736  -13.586  -13.400  -12.782  -12.141  -10.149";
  std::vector<double> values;
  for (auto _ : state) {
    values.clear();
    splitNumbers(line, line.size(), values);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(splitNumbersLine);

void findMarkerLines(benchmark::State& state) {
  const std::string text = manyMolecules(200);
  for (auto _ : state) {
    std::size_t count = 0;
    std::size_t from = 0;
    std::size_t searchFrom = 0;
    for (MarkerLineSearch line = findMarkerLine(text, from, searchFrom, true, true); line.found;
         line = findMarkerLine(text, from, searchFrom, true, true)) {
      ++count;
      from = line.start + 1;
      searchFrom = line.resume;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(findMarkerLines);

void indexMolecules(benchmark::State& state) {
  const std::string text = manyMolecules(200);
  for (auto _ : state) benchmark::DoNotOptimize(moleculeCount(indexAuxText(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(indexMolecules);

void analyzeMolecules(benchmark::State& state) {
  const std::string text = manyMolecules(200);
  for (auto _ : state) {
    const AuxLineStore store = indexAuxText(text);
    for (std::uint64_t k = 1; k <= moleculeCount(store); ++k) {
      benchmark::DoNotOptimize(analyzeMolecule(store, k).homo);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(analyzeMolecules);

// A block of 8 MB of number lines taken in pieces of 1 MB, as a block too
// large to hold passes by.
void takeLargeBlock(benchmark::State& state) {
  std::string text = " START OF KYRAL FILE\n TITLE=\"large\"\n EIGENVECTORS[99999999]=\n";
  while (text.size() < (8u << 20)) text += "   0.1234   0.5678  -0.9012   0.3456   0.7890  -0.1234\n";
  for (auto _ : state) {
    LargeBlock block(0, moleculeKeySet());
    for (std::size_t at = 0; at < text.size(); at += 1u << 20) {
      block.take(std::string_view(text).substr(at, 1u << 20));
    }
    block.takeEnd();
    benchmark::DoNotOptimize(block.taken());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(takeLargeBlock);

// In each table format: the block lacks some values (no electronic energy,
// no pKa), which the tables for data tools write as empty cells.
void composeRowsWithEveryColumn(benchmark::State& state, TableFormat format) {
  const std::string text = manyMolecules(1);
  const AuxLineStore store = indexAuxText(text);
  const MoleculeProperties properties = analyzeMolecule(store, 1);
  PropertySelection selection;
  for (std::size_t p = 1; p <= kPropertyCount; ++p) selection.positions.push_back(p);
  StringSink sink;
  TableWriter writer(sink, {.format = format});
  for (auto _ : state) {
    composeRow(properties, selection, writer);
    if (sink.text.size() > (1u << 20)) sink.text.clear();
  }
}
BENCHMARK_CAPTURE(composeRowsWithEveryColumn, mgx, TableFormat::Mgx);
BENCHMARK_CAPTURE(composeRowsWithEveryColumn, csv, TableFormat::Csv);
BENCHMARK_CAPTURE(composeRowsWithEveryColumn, tsv, TableFormat::Tsv);

void formatRealCells(benchmark::State& state) {
  std::string line;
  for (auto _ : state) {
    line.clear();
    appendRealCell(line, -187.5641176);
    appendRealCell(line, 1.0e-19);
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(formatRealCells);

}  // namespace
}  // namespace tabrix
