// Completing a molecule's record with what chemists filter a screen on:
// what identifies the molecule (formula, atoms, charge, multiplicity), its
// polarizability, and the thermochemistry and vibrations of a FORCE THERMO
// job.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/molecule_keys.h"
#include "analysis/molecule_properties.h"
#include "auxfile/aux_line_store.h"

namespace tabrix {

// The multiplicity (2S+1) that the first spin word standing as a whole word
// in the keywords names (SINGLET 1 to NONET 9); 0 when none does.
int spinWordMultiplicity(std::string_view keywords);

// The keys whose lines the chemistry summary reads.
inline constexpr std::uint64_t kChemistryKeys = keyBits(
    {MoleculeKey::EmpiricalFormula, MoleculeKey::AtomCore, MoleculeKey::NumElectrons,
     MoleculeKey::NumAlphaElectrons, MoleculeKey::NumBetaElectrons, MoleculeKey::Keywords,
     MoleculeKey::Polarizability, MoleculeKey::ZeroPointEnergy, MoleculeKey::ThermoTemperatures,
     MoleculeKey::HeatOfFormationAtT, MoleculeKey::Enthalpy, MoleculeKey::Entropy,
     MoleculeKey::HeatCapacity, MoleculeKey::Frequencies});

void summarizeChemistry(MoleculeProperties& properties, const AuxLineStore& store,
                        const MoleculeKeyLines& lines);

}  // namespace tabrix
