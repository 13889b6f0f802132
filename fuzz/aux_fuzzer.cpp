// Feeds arbitrary bytes through whole conversions: the bytes up to the
// first NUL are the initialization file (the template when there is no
// NUL), the rest is the aux file. Besides crashes and sanitizer reports, it
// aborts when the one-pass key search finds another line than the
// key-by-key lookups, when the field reader or the piecewise reading of the
// initialization file differ from their reference, or when the real
// pipeline, with its threads, reading the aux file as a regular file in
// segments and through a pipe in pieces of random sizes, gives another table
// than the rules give for the text read whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "analysis/electronic_structure.h"
#include "analysis/molecule_keys.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/number_conversion.h"
#include "cli/initialization_file.h"
#include "reference/keyword_lookups.h"
#include "table/row_composition.h"

namespace {

using tabrix::fuzzing::check;

void checkKeyLookups(const tabrix::AuxLineStore& store, std::uint64_t molecule) {
  const tabrix::MoleculeKeyLines lines = tabrix::findMoleculeKeyLines(store, molecule);
  for (std::size_t i = 0; i < tabrix::kMoleculeKeyCount; ++i) {
    const tabrix::KeySpec& spec = tabrix::kMoleculeKeySpecs[i];
    const tabrix::KeyMatch reference = spec.lastLineDecides
                                           ? tabrix::findLastKeyLine(store, molecule, spec.key)
                                           : tabrix::findKeyLine(store, molecule, spec.key);
    check(reference.indexPosition == lines.matches[i].indexPosition);
    check(reference.position == lines.matches[i].position);
    check(reference.runsOn == lines.matches[i].runsOn);
  }
}

// Every field of a line takes parseReal from its start: the field reader,
// which reuses a number found ahead, must agree. Long lines are left out,
// as the rule's own way of reading them takes quadratic time.
void checkNumberFields(std::string_view aux) {
  std::size_t lines = 0;
  for (std::size_t start = 0; start < aux.size() && lines < 64; ++lines) {
    std::size_t end = aux.find('\n', start);
    if (end == std::string_view::npos) end = aux.size();
    const std::string_view line = aux.substr(start, end - start);
    start = end + 1;
    if (line.size() > 4096) continue;
    std::vector<double> values;
    tabrix::splitNumbers(line, line.size(), values);
    std::size_t field = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto separates = [](char c) { return c == ' ' || c == '\t' || c == ','; };
      if (separates(line[i]) || (i > 0 && !separates(line[i - 1]))) continue;
      check(field < values.size());
      const double expected = tabrix::parseReal(line, i + 1);
      check(std::memcmp(&values[field], &expected, sizeof(double)) == 0);
      ++field;
    }
    check(field == values.size());
  }
}

// The selection is the same whatever the pieces the file arrives in.
void checkSelectionInPieces(std::string_view ini, const tabrix::PropertySelection& whole,
                            tabrix::SelectionProblem problem) {
  const std::size_t piece = ini.empty() ? 1 : 1 + static_cast<unsigned char>(ini[0]) % 17;
  tabrix::SelectionReader reader;
  for (std::size_t at = 0; at < ini.size() && reader.feed(ini.substr(at, piece)); at += piece) {
  }
  reader.finish();
  check(reader.problem() == problem);
  check(reader.selection().positions == whole.positions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string templateText = tabrix::templateFileText();
  const std::string_view ini = nul == std::string_view::npos ? std::string_view(templateText)
                                                               : input.substr(0, nul);
  const std::string_view aux = nul == std::string_view::npos ? input : input.substr(nul + 1);

  tabrix::SelectionProblem problem = tabrix::SelectionProblem::None;
  const tabrix::PropertySelection selection = tabrix::selectProperties(ini, problem);
  checkSelectionInPieces(ini, selection, problem);
  checkNumberFields(aux);

  // The one-pass search finds, molecule by molecule, what the key-by-key
  // lookups find.
  const tabrix::AuxLineStore whole = tabrix::indexAuxText(aux);
  for (std::uint64_t k = 1; k <= tabrix::moleculeCount(whole); ++k) checkKeyLookups(whole, k);
  // A file without lines fails, as it must; one that begins like a
  // compressed file or an archive is read as one.
  if (aux.empty() || tabrix::fuzzing::looksPacked(aux)) return 0;

  // The real pipeline gives the rules' table: the aux file as a regular file
  // and as a pipe, one after the other in one table of both.
  tabrix::fuzzing::Dice dice(tabrix::fuzzing::seedOf(data, size));
  const std::string file = tabrix::fuzzing::scratchFolder() + "/run.aux";
  tabrix::fuzzing::writeScratch(file, aux);
  tabrix::fuzzing::PipeInput pipe{std::string(aux), dice};
  const std::string expected =
      tabrix::fuzzing::rulesTable({{aux, file}, {aux, pipe.name()}}, selection);
  const tabrix::fuzzing::PipelineRun run =
      tabrix::fuzzing::runPipelineOn({file, pipe.name()}, selection, dice);
  check(!run.failed);
  check(run.table == expected);
  return 0;
}
