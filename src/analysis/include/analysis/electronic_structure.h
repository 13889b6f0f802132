// Completing a molecule's record with its spin-state text, its filled levels
// and the frontier orbitals derived from the orbital energies and occupancies.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/molecule_keys.h"
#include "analysis/molecule_properties.h"
#include "auxfile/aux_line_store.h"

namespace tabrix {

// One level of the orbital list: its energy and the electrons in it (0 to 2).
struct Level {
  double energy = 0.0;
  double occupancy = 0.0;
};

// The frontier values of a level list: the doubly occupied run from the
// first level on, the level just above it (a SOMO when partly occupied, else
// the LUMO), and after a SOMO the open levels and the LUMO. The levels right
// after the SOMO that hold as many electrons as it does (a triplet, a
// biradical, an open shell of several levels) are open too; the LUMO is the
// first level after them. openLevels counts the open levels, the SOMO
// included. A first level that holds electrons but not two (an atom or ion
// with no doubly occupied level, such as a septet chromium atom) begins the
// open levels itself: there is a SOMO and a LUMO, but no HOMO. hasHomo
// tells whether the run was found, hasLumo whether a LUMO level was: not
// when every level is doubly occupied, nor when the open levels run to the
// last level. A first level that holds no electron gives nothing.
struct FrontierLevels {
  double homo = 0.0;
  double lumo = 0.0;
  double somo = 0.0;
  std::int32_t openLevels = 0;
  bool hasLumo = false;
  bool hasHomo = false;
};

// An occupancy within this distance of 2 counts as doubly occupied, within
// this distance of 0 as empty, and within this distance of the SOMO's as
// open; the bounds themselves included.
inline constexpr double kOccupancyTolerance = 1.0e-6;

// next(level) yields the levels in list order, false after the last. Only
// the levels up to the LUMO are read.
template <typename NextLevel>
FrontierLevels findFrontierLevels(NextLevel next) {
  const auto doublyOccupied = [](const Level& level) {
    return !(std::fabs(level.occupancy - 2.0) > kOccupancyTolerance);
  };
  const auto empty = [](const Level& level) {
    return std::fabs(level.occupancy) <= kOccupancyTolerance;
  };
  FrontierLevels frontier;
  Level level;
  bool more = next(level);
  if (!more) return frontier;
  if (doublyOccupied(level)) {
    Level below;
    while (more && doublyOccupied(level)) {
      below = level;
      more = next(level);
    }
    frontier.homo = below.energy;
    frontier.hasHomo = true;
    // With every level doubly occupied there is no level above the HOMO.
    if (!more) return frontier;
    if (empty(level)) {
      frontier.lumo = level.energy;
      frontier.hasLumo = true;
      return frontier;
    }
  } else if (empty(level)) {
    return frontier;
  }
  frontier.somo = level.energy;
  frontier.openLevels = 1;
  const double somoOccupancy = level.occupancy;
  while ((more = next(level)) &&
         std::fabs(level.occupancy - somoOccupancy) <= kOccupancyTolerance) {
    if (frontier.openLevels < std::numeric_limits<std::int32_t>::max()) ++frontier.openLevels;
  }
  // Open levels at the top of the list have no level above them.
  if (more) {
    frontier.lumo = level.energy;
    frontier.hasLumo = true;
  }
  return frontier;
}

FrontierLevels findFrontierLevels(const std::vector<Level>& levels);

// The keys whose lines the frontier levels are read from: the orbital
// energies and occupancies, and whether the block is open-shell.
inline constexpr std::uint64_t kFrontierKeys =
    keyBits({MoleculeKey::Alpha, MoleculeKey::Eigenvalues, MoleculeKey::Occupancies,
             MoleculeKey::AlphaEigenvalues, MoleculeKey::BetaEigenvalues,
             MoleculeKey::AlphaOccupancies, MoleculeKey::BetaOccupancies});

// The state (a default by the shell when the block names none), the filled
// levels and, with frontier, the frontier levels (HOMO, LUMO, SOMO and the
// open levels), which read the orbital arrays.
void summarizeElectronicStructure(MoleculeProperties& properties, const AuxLineStore& store,
                                  std::uint64_t molecule);
void summarizeElectronicStructure(MoleculeProperties& properties, const AuxLineStore& store,
                                  const MoleculeKeyLines& lines, bool frontier = true);

}  // namespace tabrix
