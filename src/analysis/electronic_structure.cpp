#include "electronic_structure.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/molecule_scan.h"
#include "auxfile/array_lookup.h"
#include "auxfile/keyword_lookup.h"
#include "auxfile/line_text.h"

namespace tabrix {
namespace {

// An occupancy within this distance of 2 counts as doubly occupied, within
// this distance of 0 as empty; the bounds themselves included.
constexpr double kOccupancyTolerance = 1.0e-6;

struct OrbitalList {
  std::vector<double>& values;
  std::int64_t count = 0;
};

// The storage of each orbital list is kept from molecule to molecule, so
// that reading the lists of a molecule costs no allocation once lists of
// that length have been seen. Each read starts from an empty list.
OrbitalList readList(const AuxLineStore& store, const MoleculeKeyLines& lines, MoleculeKey key) {
  thread_local std::array<std::vector<double>, kMoleculeKeyCount> storage;
  OrbitalList list{storage[static_cast<std::size_t>(key)]};
  list.values.clear();
  if (const KeyMatch& match = lines[key]) readArrayBlock(store, match, list.values, list.count);
  return list;
}

// A level list has as many levels as the shortest list that feeds it, so no
// level is made of a value the block does not hold.
std::size_t levelCount(std::initializer_list<const OrbitalList*> lists) {
  std::int64_t n = -1;
  for (const OrbitalList* list : lists) n = n < 0 ? list->count : std::min(n, list->count);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

// The level list, kept from molecule to molecule like the orbital lists.
std::vector<Level>& levelStorage(std::size_t n) {
  thread_local std::vector<Level> levels;
  levels.resize(n);
  return levels;
}

const std::vector<Level>& closedShellLevels(const AuxLineStore& store,
                                            const MoleculeKeyLines& lines) {
  const OrbitalList energies = readList(store, lines, MoleculeKey::Eigenvalues);
  const OrbitalList occupancies = readList(store, lines, MoleculeKey::Occupancies);
  std::vector<Level>& levels = levelStorage(levelCount({&energies, &occupancies}));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    levels[i] = {energies.values[i], occupancies.values[i]};
  }
  return levels;
}

// Alpha and beta orbital i make one level: their electrons together, and the
// lower of their energies (the alpha energy when both are equal).
const std::vector<Level>& openShellLevels(const AuxLineStore& store,
                                          const MoleculeKeyLines& lines) {
  const OrbitalList alphaEnergies = readList(store, lines, MoleculeKey::AlphaEigenvalues);
  const OrbitalList betaEnergies = readList(store, lines, MoleculeKey::BetaEigenvalues);
  const OrbitalList alphaOccupancies = readList(store, lines, MoleculeKey::AlphaOccupancies);
  const OrbitalList betaOccupancies = readList(store, lines, MoleculeKey::BetaOccupancies);
  std::vector<Level>& levels = levelStorage(
      levelCount({&alphaEnergies, &betaEnergies, &alphaOccupancies, &betaOccupancies}));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double alpha = alphaEnergies.values[i];
    const double beta = betaEnergies.values[i];
    levels[i] = {beta < alpha ? beta : alpha,
                 alphaOccupancies.values[i] + betaOccupancies.values[i]};
  }
  return levels;
}

}  // namespace

FrontierLevels findFrontierLevels(const std::vector<Level>& levels) {
  FrontierLevels frontier;
  const std::size_t n = levels.size();
  std::size_t k = 0;  // 0-based: the first level that is not doubly occupied
  while (k < n && !(std::fabs(levels[k].occupancy - 2.0) > kOccupancyTolerance)) ++k;
  if (k == 0) return frontier;  // no doubly occupied run, even for one electron
  frontier.homo = levels[k - 1].energy;
  // With every level doubly occupied there is no level above the HOMO, and
  // a SOMO at the top of the list has none above it: the LUMO stays 0.
  if (k == n) return frontier;
  if (std::fabs(levels[k].occupancy) <= kOccupancyTolerance) {
    frontier.lumo = levels[k].energy;
  } else {
    frontier.somo = levels[k].energy;
    frontier.openLevels = 1;
    if (k + 1 < n) frontier.lumo = levels[k + 1].energy;
  }
  return frontier;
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

  const std::vector<Level>& levels =
      properties.openShell ? openShellLevels(store, lines) : closedShellLevels(store, lines);
  const FrontierLevels frontier = findFrontierLevels(levels);
  properties.homo = frontier.homo;
  properties.lumo = frontier.lumo;
  properties.somo = frontier.somo;
  properties.openLevels = frontier.openLevels;
}

MoleculeProperties analyzeMolecule(const AuxLineStore& store, std::uint64_t molecule) {
  const MoleculeKeyLines lines = findMoleculeKeyLines(store, molecule);
  MoleculeProperties properties = scanMolecule(lines, molecule);
  summarizeElectronicStructure(properties, store, lines);
  return properties;
}

}  // namespace tabrix
