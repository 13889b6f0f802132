// The catalogue position of a property name, for tests.
#pragma once

#include <cstddef>
#include <string_view>

#include "driver/property_catalogue.h"

namespace tabrix::testing {

inline std::size_t positionOf(std::string_view name) {
  for (std::size_t p = 1; p <= PropertyCatalogue::kCount; ++p) {
    if (PropertyCatalogue::name(p) == name) return p;
  }
  return 0;
}

}  // namespace tabrix::testing
