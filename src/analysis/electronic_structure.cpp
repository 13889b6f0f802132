#include "analysis/electronic_structure.h"

#include "analysis/chemistry.h"
#include "analysis/molecule_scan.h"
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
                                  const MoleculeKeyLines& lines) {
  if (trimBlanks(properties.state).empty()) {
    properties.state = properties.openShell ? " UHF" : " CLOSED SHELL";
  }
  const KeyMatch& electronsLine = lines[MoleculeKey::NumElectrons];
  const std::int32_t electrons =
      roundToInt32(electronsLine ? realValueOfLine(electronsLine.line) : MissingReal);
  properties.filledLevels = electrons / 2;  // truncated toward zero: 9 gives 4

  const FrontierLevels frontier = properties.openShell ? openShellFrontier(store, lines)
                                                      : closedShellFrontier(store, lines);
  properties.homo = frontier.homo;
  properties.lumo = frontier.lumo;
  properties.somo = frontier.somo;
  properties.openLevels = frontier.openLevels;
  properties.hasHomo = frontier.hasHomo;
  properties.hasLumo = frontier.hasLumo;
}

MoleculeProperties analyzeMolecule(const AuxLineStore& store, std::uint64_t molecule,
                                   bool chemistry) {
  const MoleculeKeyLines lines = findMoleculeKeyLines(store, molecule);
  MoleculeProperties properties = scanMolecule(lines, molecule);
  summarizeElectronicStructure(properties, store, lines);
  if (chemistry) summarizeChemistry(properties, store, lines);
  properties.ending = jobEnding(store, molecule, lines);
  properties.status = jobStatus(properties.ending, false);
  return properties;
}

}  // namespace tabrix
