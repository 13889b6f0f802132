// Filling a molecule's record from its block: the scalar keys and the method.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/molecule_keys.h"
#include "analysis/molecule_properties.h"
#include "auxfile/aux_line_store.h"

namespace tabrix {

// The method label from the keywords text: "PM6" unless one of "AM1", "PM3",
// "RM1", "PM6-DH2", "MNDO", "PM7" occurs; when several occur, the later one
// in that list wins.
std::string_view detectMethod(std::string_view keywords);

// The record of molecule k with every scalar key of its block read: NUM,
// openShell, the texts, reals and integers, METHOD, KYRAL's error text,
// and which keys the block holds.
MoleculeProperties scanMolecule(const AuxLineStore& store, std::uint64_t molecule);
MoleculeProperties scanMolecule(const MoleculeKeyLines& lines, std::uint64_t molecule);

}  // namespace tabrix
