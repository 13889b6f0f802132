// The aux keys that molecule analysis reads, found in one pass per molecule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "auxfile/aux_line_store.h"
#include "auxfile/key_scan.h"

namespace tabrix {

enum class MoleculeKey : std::uint8_t {
  // "ALPHA_", which every open-shell (UHF) block writes in its alpha lists
  // and counts (NUM_ALPHA_ELECTRONS, SET_OF_ALPHA_MOS, ALPHA_EIGENVALUES);
  // the underscore keeps POLAR_AVE_ALPHA of a closed-shell block out.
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
  // The line KYRAL writes at the end of most jobs' blocks; after a FORCE,
  // THERMO or IRC job it writes none, and the run's end tells instead.
  FileEnd,
  // The lines that open and close a run of KYRAL, the first of each in the
  // block (which ends the block's job) and the last of each (which tells
  // the run of the next block).
  RunStart,
  RunEnd,
  LastRunStart,
  LastRunEnd,
  // KYRAL ended the job with an error: its message, or without one its
  // error line.
  ErrorMessage,
  Error,
  // What identifies a molecule, and its thermochemistry and vibrations.
  EmpiricalFormula,
  AtomCore,
  NumAlphaElectrons,
  NumBetaElectrons,
  Polarizability,
  ZeroPointEnergy,
  ThermoTemperatures,
  HeatOfFormationAtT,
  Enthalpy,
  Entropy,
  HeatCapacity,
  Frequencies,
};

inline constexpr std::size_t kMoleculeKeyCount = 50;

// In the order of MoleculeKey.
inline constexpr std::array<KeySpec, kMoleculeKeyCount> kMoleculeKeySpecs = {{
    {"ALPHA_", false},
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
    {"ALPHA_EIGENVALUES", false},
    {"BETA_EIGENVALUES", false},
    {"ALPHA_MOLECULAR_ORBITAL_OCCUPANCIES", false},
    {"BETA_MOLECULAR_ORBITAL_OCCUPANCIES", false},
    {"EIGENVALUES", false},
    {"MOLECULAR_ORBITAL_OCCUPANCIES", false},
    {"END OF KYRAL FILE", false},
    {kRunStart, false},
    {kRunEnd, false},
    {kRunStart, true},
    {kRunEnd, true},
    {"ERROR_MESSAGE=", false},
    {"ERROR=", false},
    {"EMPIRICAL_FORMULA", false},
    {"ATOM_CORE", false},
    {"NUM_ALPHA_ELECTRONS", false},
    {"NUM_BETA_ELECTRONS", false},
    {"POLAR_AVE_ALPHA:CUBIC ANGSTROMS", false},
    {"ZERO_POINT_ENERGY:KCAL/MOL", false},
    {"THERMODYNAMIC_PROPERTIES_TEMPS:K", false},
    {"H_O_F(T):KCAL/MOL", false},
    {"ENTHALPY_TOT:CAL/MOL", false},
    {"ENTROPY_TOT:CAL/K/MOL", false},
    {"HEAT_CAPACITY_TOT:CAL/K/MOL", false},
    {"VIB._FREQ:CM(-1)", false},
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

// A bit per MoleculeKey, as keysHeld and the sets of keys below have them.
constexpr std::uint64_t keyBit(MoleculeKey key) {
  return std::uint64_t{1} << static_cast<unsigned>(key);
}
constexpr std::uint64_t keyBits(std::initializer_list<MoleculeKey> keys) {
  std::uint64_t bits = 0;
  for (const MoleculeKey key : keys) bits |= keyBit(key);
  return bits;
}
inline constexpr std::uint64_t kEveryMoleculeKey = (std::uint64_t{1} << kMoleculeKeyCount) - 1;

// Every molecule key.
const KeySet& moleculeKeySet();
// The molecule keys of bits, at their places, the others left empty: their
// lines stay unmatched, and a line costs less the fewer keys it is matched
// against.
KeySet moleculeKeySetOf(std::uint64_t bits);

MoleculeKeyLines findMoleculeKeyLines(const AuxLineStore& store, std::uint64_t molecule,
                                      const KeySet& keys = moleculeKeySet());

}  // namespace tabrix
