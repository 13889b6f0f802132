/*
 * Searches a molecule's block for its keys once, then hands the matched lines to each step that
 * fills the record.
 */
#include "analysis/molecule_analysis.h"

#include "analysis/molecule_scan.h"

namespace tabrix {

const MoleculeAnalysis& wholeAnalysis() {
  static const MoleculeAnalysis analysis(kEveryValue);
  return analysis;
}

MoleculeProperties analyzeMolecule(const AuxLineStore& store, std::uint64_t molecule,
                                   const MoleculeAnalysis& analysis) {
  const MoleculeKeyLines lines = findMoleculeKeyLines(store, molecule, analysis.keys());
  MoleculeProperties properties = scanMolecule(lines, molecule);
  summarizeElectronicStructure(properties, store, lines, analysis.frontier());
  if (analysis.chemistry()) summarizeChemistry(properties, store, lines);
  properties.ending = jobEnding(store, molecule, lines);
  // False means outside a run, so a block ended only by the next block counts as cut off.
  properties.status = jobStatus(properties.ending, false);
  return properties;
}

}  // namespace tabrix
