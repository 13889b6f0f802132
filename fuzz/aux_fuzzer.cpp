// Feeds arbitrary bytes through a whole conversion in memory: the bytes up
// to the first NUL are the initialization file (the template when there is
// no NUL), the rest is the aux file. Besides crashes and sanitizer reports,
// it aborts when the molecule-by-molecule path and the whole-file index
// disagree, or when the one-pass key search finds another line than the
// key-by-key lookups.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/electronic_structure.h"
#include "analysis/molecule_keys.h"
#include "auxfile/array_lookup.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/keyword_lookup.h"
#include "driver/initialization_file.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkKeyLookups(const tabrix::AuxLineStore& store, std::uint64_t molecule) {
  const tabrix::MoleculeKeyLines lines = tabrix::findMoleculeKeyLines(store, molecule);
  for (std::size_t i = 0; i < tabrix::kMoleculeKeyCount; ++i) {
    const tabrix::KeySpec& spec = tabrix::kMoleculeKeySpecs[i];
    if (spec.array) continue;
    const tabrix::KeyMatch reference = tabrix::findKeyLine(store, molecule, spec.key);
    check(reference.indexPosition == lines.matches[i].indexPosition);
    check(reference.position == lines.matches[i].position);
  }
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

  const tabrix::AuxLineStore whole = tabrix::indexAuxText(aux);
  tabrix::StringSink sink;
  tabrix::TableWriter writer(sink);
  tabrix::MoleculeBlocks blocks(aux);
  tabrix::AuxLineStore block;
  std::uint64_t k = 0;
  while (blocks.next(block)) {
    ++k;
    check(k <= tabrix::moleculeCount(whole));
    const tabrix::MoleculeSpan span = tabrix::moleculeSpan(whole, k);
    check(block.keyLineIndex.size() == span.last - span.first + 1);
    for (std::uint64_t p = span.first; p <= span.last; ++p) {
      check(block.keyLineIndex[p - span.first] == tabrix::keyLineEntry(whole, p));
    }
    checkKeyLookups(whole, k);
    tabrix::MoleculeProperties properties = tabrix::analyzeMolecule(block, 1);
    properties.num = static_cast<std::int64_t>(k);
    tabrix::composeRow(properties, selection, tabrix::PropertyCatalogue{}, writer);
  }
  check(k == tabrix::moleculeCount(whole));
  writer.flush();
  return 0;
}
