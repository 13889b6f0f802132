// The values of one molecule, one field per catalogue property.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/job_status.h"
#include "analysis/molecule_keys.h"
#include "auxfile/keyword_lookup.h"

namespace tabrix {

// Texts are views into the aux file's bytes (or into constant labels),
// without trailing blanks; an empty view is a blank text. Reals that the
// block lacks hold MissingReal, integers 0, and keysHeld tells them from
// values the block holds. The three derived values (the heat of formation
// in KJ/mol, the total energy and the HOMO-LUMO gap) have no field: row
// composition computes them from the fields below.
struct MoleculeProperties {
  std::int64_t num = 0;
  std::string_view name;
  double heatOfFormation = 0.0;
  std::string_view comment;
  double gradientNorm = 0.0;
  std::string_view keywords;
  double electronicEnergy = 0.0;
  double coreCoreRepulsion = 0.0;
  double dipole = 0.0;
  std::int32_t filledLevels = 0;
  double ionizationPotential = 0.0;
  double homo = 0.0;
  double lumo = 0.0;
  // Whether the levels have a doubly occupied run from the first level on,
  // whose top is the HOMO; without it the first level may still begin the
  // open levels (an atom or ion with no doubly occupied level).
  bool hasHomo = false;
  // Whether a LUMO level was found above the HOMO (or the open levels): the
  // HOMO-LUMO gap needs both levels.
  bool hasLumo = false;
  double spinComponent = 0.0;
  double totalSpin = 0.0;
  double somo = 0.0;
  double cosmoArea = 0.0;
  double cosmoVolume = 0.0;
  double molecularWeight = 0.0;
  std::int32_t openLevels = 0;
  std::string_view state;
  std::string_view pointGroup;
  std::string_view version;
  std::string_view date;
  std::string_view method;
  std::int32_t scfCycles = 0;
  double cpuTime = 0.0;
  std::int32_t pkaAtom = 0;
  double pkaValue = 0.0;
  // The aux file the molecule was read from, as the user named it ("-" for
  // standard input, "archive:member" for a member of an archive).
  std::string_view file;
  // How the block ends, and the job's status: that of a block outside a
  // run of KYRAL until the blocks before it tell otherwise (see
  // RunFollower); KYRAL's error text, empty without one.
  JobEnding ending;
  JobStatus status = JobStatus::Complete;
  std::string_view errorMessage;
  bool openShell = false;
  // What identifies the molecule: its formula (the text before the "=" of
  // EMPIRICAL_FORMULA, blanks removed, kept here as it is no view of the
  // file's bytes), its atoms, charge and multiplicity (2S+1), each with
  // whether the block gives it.
  std::array<char, 120> formula{};
  std::size_t formulaLength = 0;
  std::int64_t atoms = 0;
  bool hasAtoms = false;
  std::int64_t charge = 0;
  bool hasCharge = false;
  std::int64_t multiplicity = 0;
  bool hasMultiplicity = false;
  double polarizability = MissingReal;
  double zeroPointEnergy = MissingReal;
  // The THERMO values at the first temperature of their arrays, and the
  // vibrations: the first frequency and how many at the start are
  // imaginary (negative).
  double temperature = MissingReal;
  double heatOfFormationAtT = MissingReal;
  double enthalpy = MissingReal;
  double entropy = MissingReal;
  double heatCapacity = MissingReal;
  double lowestFrequency = MissingReal;
  std::int64_t imaginaryFrequencies = 0;
  bool hasTemperature = false;
  bool hasHeatOfFormationAtT = false;
  bool hasEnthalpy = false;
  bool hasEntropy = false;
  bool hasHeatCapacity = false;
  bool hasFrequencies = false;  // the array of frequencies, for the imaginary count
  bool hasLowestFrequency = false;
  std::string_view formulaText() const { return {formula.data(), formulaLength}; }
  // A bit per MoleculeKey whose line the block holds.
  std::uint64_t keysHeld = 0;
  bool holds(MoleculeKey key) const {
    return ((keysHeld >> static_cast<unsigned>(key)) & 1u) != 0;
  }
};

static_assert(kMoleculeKeyCount <= 64, "keysHeld has a bit per molecule key");

}  // namespace tabrix
