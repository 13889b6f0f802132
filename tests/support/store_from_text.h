// Builds an in-memory aux file from text, for tests.
#pragma once

#include <string>
#include <string_view>

#include "auxfile/aux_line_store.h"

namespace tabrix::testing {

inline AuxLineStore storeFromText(std::string_view text) {
  return buildAuxLineStore(FileBytes(std::string(text)));
}

}  // namespace tabrix::testing
