#include "analysis/molecule_keys.h"

namespace tabrix {

const KeySet& moleculeKeySet() {
  static const KeySet keys(kMoleculeKeySpecs);
  return keys;
}

MoleculeKeyLines findMoleculeKeyLines(const AuxLineStore& store, std::uint64_t molecule) {
  MoleculeKeyLines lines;
  matchKeyLines(store, molecule, moleculeKeySet(), lines.matches);
  if (molecule >= 1 && molecule <= moleculeCount(store)) lines.end = moleculeEnd(store, molecule);
  return lines;
}

}  // namespace tabrix
