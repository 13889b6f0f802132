// The catalogue position of a property name, and a selection of named
// properties, for tests.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "table/column_table.h"

namespace tabrix::testing {

inline std::size_t positionOf(std::string_view name) {
  for (std::size_t p = 1; p <= kPropertyCount; ++p) {
    if (propertyAt(p).name == name) return p;
  }
  return 0;
}

// The properties of the names, in their order, as Tabrix.ini would select
// them.
inline PropertySelection selectionOf(const std::vector<std::string_view>& names) {
  PropertySelection selection;
  for (const std::string_view name : names) selection.positions.push_back(positionOf(name));
  return selection;
}

}  // namespace tabrix::testing
