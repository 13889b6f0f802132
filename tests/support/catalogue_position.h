// The catalogue position of a property name, for tests.
#pragma once

#include <cstddef>
#include <string_view>

#include "table/column_table.h"

namespace tabrix::testing {

inline std::size_t positionOf(std::string_view name) {
  for (std::size_t p = 1; p <= kPropertyCount; ++p) {
    if (propertyAt(p).name == name) return p;
  }
  return 0;
}

}  // namespace tabrix::testing
