// The messages of an input that failed or gave no molecule, each naming its
// file as the user named it.
#pragma once

#include <string>
#include <string_view>

#include "system/byte_reader.h"

namespace tabrix {

// An aux file or an archive that ended early: the reason its reader gives.
std::string inputFailureMessage(std::string_view auxName, const ReadFailure& failure);

// An aux file that gave no molecule, with what its first bytes suggest.
std::string noMoleculeMessage(std::string_view auxName, std::string_view firstBytes);

}  // namespace tabrix
