// Builds an in-memory aux file from text, for tests.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "auxfile/aux_line_store.h"

namespace tabrix::testing {

// The store's lines are views into the text, which is kept until the test
// program ends.
inline AuxLineStore storeFromText(std::string_view text) {
  static std::deque<std::string> texts;
  texts.emplace_back(text);
  return indexAuxText(texts.back());
}

}  // namespace tabrix::testing
