/*
 * Builds the key sets and matches one molecule's block against a set, noting where the block ends.
 */
#include "analysis/molecule_keys.h"

namespace tabrix {

const KeySet& moleculeKeySet() {
  static const KeySet keys(kMoleculeKeySpecs);
  return keys;
}

KeySet moleculeKeySetOf(std::uint64_t bits) {
  std::array<KeySpec, kMoleculeKeyCount> specs = kMoleculeKeySpecs;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // The emptied slot stays in place, so index i still stands for the same MoleculeKey.
    if ((bits & keyBit(static_cast<MoleculeKey>(i))) == 0) specs[i].key = {};
  }
  return KeySet(specs);
}

MoleculeKeyLines findMoleculeKeyLines(const AuxLineStore& store, std::uint64_t molecule,
                                      const KeySet& keys) {
  MoleculeKeyLines lines;
  matchKeyLines(store, molecule, keys, lines.matches);
  // A number outside 1 to the count leaves end at 0.
  if (molecule >= 1 && molecule <= moleculeCount(store)) lines.end = moleculeEnd(store, molecule);
  return lines;
}

}  // namespace tabrix
