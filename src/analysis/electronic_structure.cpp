#include "analysis/electronic_structure.h"

#include "auxfile/array_lookup.h"
#include "auxfile/keyword_lookup.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

ArrayElements orbitalList(const AuxLineStore& store, const MoleculeKeyLines& lines,
                          MoleculeKey key) {
  const KeyMatch& match = lines[key];
  return match ? ArrayElements(store, match, lines.end) : ArrayElements();
}

// A level exists where every list that feeds it still has a value, so no
// level is made of a value the block does not hold and the shortest list
// decides the level count. A missing list has no values.
FrontierLevels closedShellFrontier(const AuxLineStore& store, const MoleculeKeyLines& lines) {
  ArrayElements energies = orbitalList(store, lines, MoleculeKey::Eigenvalues);
  ArrayElements occupancies = orbitalList(store, lines, MoleculeKey::Occupancies);
  return findFrontierLevels([&](Level& level) {
    return energies.next(level.energy) && occupancies.next(level.occupancy);
  });
}

// Alpha and beta orbital i make one level: their electrons together, and the
// lower of their energies (the alpha energy when both are equal).
FrontierLevels openShellFrontier(const AuxLineStore& store, const MoleculeKeyLines& lines) {
  ArrayElements alphaEnergies = orbitalList(store, lines, MoleculeKey::AlphaEigenvalues);
  ArrayElements betaEnergies = orbitalList(store, lines, MoleculeKey::BetaEigenvalues);
  ArrayElements alphaOccupancies = orbitalList(store, lines, MoleculeKey::AlphaOccupancies);
  ArrayElements betaOccupancies = orbitalList(store, lines, MoleculeKey::BetaOccupancies);
  return findFrontierLevels([&](Level& level) {
    double alpha = 0.0;
    double beta = 0.0;
    double alphaOccupancy = 0.0;
    double betaOccupancy = 0.0;
    if (!alphaEnergies.next(alpha) || !betaEnergies.next(beta) ||
        !alphaOccupancies.next(alphaOccupancy) || !betaOccupancies.next(betaOccupancy)) {
      return false;
    }
    level = {beta < alpha ? beta : alpha, alphaOccupancy + betaOccupancy};
    return true;
  });
}

}  // namespace

FrontierLevels findFrontierLevels(const std::vector<Level>& levels) {
  std::size_t i = 0;
  return findFrontierLevels([&](Level& level) {
    if (i == levels.size()) return false;
    level = levels[i++];
    return true;
  });
}

void summarizeElectronicStructure(MoleculeProperties& properties, const AuxLineStore& store,
                                  std::uint64_t molecule) {
  summarizeElectronicStructure(properties, store, findMoleculeKeyLines(store, molecule));
}

void summarizeElectronicStructure(MoleculeProperties& properties, const AuxLineStore& store,
                                  const MoleculeKeyLines& lines, bool frontier) {
  if (trimBlanks(properties.state).empty()) {
    properties.state = properties.openShell ? " UHF" : " CLOSED SHELL";
  }
  const KeyMatch& electronsLine = lines[MoleculeKey::NumElectrons];
  const std::int32_t electrons =
      roundToInt32(electronsLine ? realValueOfLine(electronsLine.line) : MissingReal);
  properties.filledLevels = electrons / 2;  // truncated toward zero: 9 gives 4

  if (!frontier) return;
  const FrontierLevels levels = properties.openShell ? openShellFrontier(store, lines)
                                                     : closedShellFrontier(store, lines);
  properties.homo = levels.homo;
  properties.lumo = levels.lumo;
  properties.somo = levels.somo;
  properties.openLevels = levels.openLevels;
  properties.hasHomo = levels.hasHomo;
  properties.hasLumo = levels.hasLumo;
}

}  // namespace tabrix
