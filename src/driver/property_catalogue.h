// The properties Tabrix knows, in their fixed order, and the user's choice
// of them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tabrix {

// The names are matched and compared as they stand, case-sensitively. The
// order decides ties when a line of the initialization file holds two names
// of equal length.
struct PropertyCatalogue {
  static constexpr std::size_t kCount = 31;
  static constexpr std::array<std::string_view, kCount> kNames = {
      "NUM",
      "NAME",
      "HEAT OF FORMATION (Kcal/mol)",
      "HEAT OF FORMATION (KJ/mol)",
      "TOTAL ENERGY",
      "COMMENT",
      "GRADIENT_NORM",
      "KEYWORDS",
      "ELECTRONIC ENERGY",
      "CORE-CORE REPULSION",
      "DIPOLE",
      "NO. OF FILLED LEVELS",
      "IONIZATION POTENTIAL",
      "HOMO",
      "LUMO",
      "HOMO LUMO GAP",
      "<S>",
      "<S^2>",
      "SOMO",
      "COSMO AREA",
      "COSMO VOLUME",
      "MOLECULAR WEIGHT",
      "NO. OF OPEN LEVELS",
      "STATE",
      "POINT GROUP",
      "VERSION",
      "DATE",
      "METHOD",
      "# SCF",
      "CPU time",
      "PKA",
  };

  // The name at a position from 1 to 31.
  static constexpr std::string_view name(std::size_t position) { return kNames[position - 1]; }
};

// Catalogue positions in the order of the initialization file's selecting
// lines; a position may occur more than once.
struct PropertySelection {
  std::vector<std::size_t> positions;
};

}  // namespace tabrix
