// The aux keys that molecule analysis reads, found in one pass per molecule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "auxfile/aux_line_store.h"
#include "auxfile/key_scan.h"

namespace tabrix {

enum class MoleculeKey : std::uint8_t {
  Alpha,
  Keywords,
  Method,
  HeatOfFormation,
  EnergyElectronic,
  EnergyNuclear,
  Dipole,
  IonizationPotential,
  MolecularWeight,
  CosmoArea,
  CosmoVolume,
  CpuTime,
  PkaValue,
  PkaAtom,
  ScfCycles,
  Title,
  Comment,
  State,
  SpinComponent,
  TotalSpin,
  Version,
  Date,
  PointGroup,
  NumElectrons,
  GradientNorm,
  AlphaEigenvalues,
  BetaEigenvalues,
  AlphaOccupancies,
  BetaOccupancies,
  Eigenvalues,
  Occupancies,
  // The line KYRAL writes when a job ends: a block without it is a job cut
  // off (by a time limit or a crash), whose missing values are not its own.
  ClosingLine,
};

inline constexpr std::size_t kMoleculeKeyCount = 32;

// In the order of MoleculeKey.
inline constexpr std::array<KeySpec, kMoleculeKeyCount> kMoleculeKeySpecs = {{
    {"ALPHA", false},
    {"KEYWORDS", false},
    {"METHOD=", false},
    {"HEAT_OF_FORMATION", false},
    {"ENERGY_ELECTRONIC", false},
    {"ENERGY_NUCLEAR", false},
    {"DIPOLE:DEBYE", false},
    {"IONIZATION_POTENTIAL", false},
    {"MOLECULAR_WEIGHT", false},
    {"AREA:SQUARE", false},
    {"VOLUME:CUBIC", false},
    {"CPU_TIME", false},
    {"PKA_OF_MOST_IONIZABLE", false},
    {"HYDROGEN_ATOM_NO_FOR_PKA", false},
    {"NUMBER_SCF_CYCLES", false},
    {"TITLE", false},
    {"COMMENT", false},
    {"STATE=", false},
    {"SPIN_COMPONENT=", false},
    {"TOTAL_SPIN=", false},
    {"KYRAL_VERSION", false},
    {"DATE", false},
    {"POINT_GROUP", false},
    {"NUM_ELECTRONS", false},
    {"GRADIENT_NORM", false},
    {"ALPHA_EIGENVALUES", true},
    {"BETA_EIGENVALUES", true},
    {"ALPHA_MOLECULAR_ORBITAL_OCCUPANCIES", true},
    {"BETA_MOLECULAR_ORBITAL_OCCUPANCIES", true},
    {"EIGENVALUES", true},
    {"MOLECULAR_ORBITAL_OCCUPANCIES", true},
    {"END OF KYRAL FILE", false},
}};

// The deciding line of every molecule key in one molecule's block.
struct MoleculeKeyLines {
  std::array<KeyMatch, kMoleculeKeyCount> matches{};
  // Where the molecule's lines end: the value lines of its arrays stop there.
  std::uint64_t end = 0;
  const KeyMatch& operator[](MoleculeKey key) const {
    return matches[static_cast<std::size_t>(key)];
  }
};

const KeySet& moleculeKeySet();

MoleculeKeyLines findMoleculeKeyLines(const AuxLineStore& store, std::uint64_t molecule);

}  // namespace tabrix
