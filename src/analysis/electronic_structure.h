// Completing a molecule's record with its spin-state text, its filled levels
// and the frontier orbitals derived from the orbital energies and occupancies.
#pragma once

#include <cstdint>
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
// the LUMO) and the one after a SOMO.
struct FrontierLevels {
  double homo = 0.0;
  double lumo = 0.0;
  double somo = 0.0;
  std::int32_t openLevels = 0;
};
FrontierLevels findFrontierLevels(const std::vector<Level>& levels);

void summarizeElectronicStructure(MoleculeProperties& properties, const AuxLineStore& store,
                                  std::uint64_t molecule);
void summarizeElectronicStructure(MoleculeProperties& properties, const AuxLineStore& store,
                                  const MoleculeKeyLines& lines);

// scanMolecule and summarizeElectronicStructure over one pass of the block.
MoleculeProperties analyzeMolecule(const AuxLineStore& store, std::uint64_t molecule);

}  // namespace tabrix
