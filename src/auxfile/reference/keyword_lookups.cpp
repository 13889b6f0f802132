/*
 * Answers one key per call by walking the molecule's candidate lines afresh, with nothing
 * remembered between calls. The value lookups and readRealArray go through findKeyLine, so they
 * agree on which line supplies a key, and the value lookups turn an empty match into their own
 * answer for an absent key.
 */
#include "reference/keyword_lookups.h"

#include "auxfile/line_text.h"

namespace tabrix {

KeyMatch findKeyLine(const AuxLineStore& store, std::uint64_t molecule, std::string_view key) {
  // Molecules count from 1. The test comes before moleculeSpan, which is thus asked only for
  // molecules the store holds.
  if (molecule < 1 || molecule > moleculeCount(store) || key.empty()) return {};
  const MoleculeSpan span = moleculeSpan(store, molecule);
  for (std::uint64_t p = span.first; p <= span.last; ++p) {
    const std::string_view line = keyLine120(store, p);
    const std::size_t position = findPosition(keySearchPart(line), key);
    if (position != 0) return keyMatchAt(store, p, position);
  }
  return {};
}

KeyMatch findLastKeyLine(const AuxLineStore& store, std::uint64_t molecule, std::string_view key) {
  if (molecule < 1 || molecule > moleculeCount(store) || key.empty()) return {};
  const MoleculeSpan span = moleculeSpan(store, molecule);
  KeyMatch last;
  for (std::uint64_t p = span.first; p <= span.last; ++p) {
    const std::size_t position = findPosition(keySearchPart(keyLine120(store, p)), key);
    if (position != 0) last = keyMatchAt(store, p, position);
  }
  return last;
}

double findKeywordReal(const AuxLineStore& store, std::uint64_t molecule, std::string_view key) {
  const KeyMatch match = findKeyLine(store, molecule, key);
  return match ? realValueOfLine(match.line) : MissingReal;
}

std::int32_t findKeywordInteger(const AuxLineStore& store, std::uint64_t molecule,
                                std::string_view key) {
  const KeyMatch match = findKeyLine(store, molecule, key);
  return match ? integerValueOfLine(match.line, match.position) : 0;
}

std::string_view findKeywordText(const AuxLineStore& store, std::uint64_t molecule,
                                 std::string_view key) {
  const KeyMatch match = findKeyLine(store, molecule, key);
  return match ? textValueOfLine(match.line, match.runsOn) : std::string_view{};
}

void readArrayBlock(const AuxLineStore& store, const KeyMatch& keyLine, std::uint64_t end,
                    std::vector<double>& destination, std::int64_t& count) {
  ArrayElements elements(store, keyLine, end);
  count = 0;
  for (double value = 0.0; elements.next(value); ++count) {
    const auto index = static_cast<std::size_t>(count);
    // Elements already there are overwritten and the vector never shrinks, so count, not size(),
    // tells how many belong to this block: 3 values read into 5 elements give count 3 and leave
    // the last two as they were.
    if (index < destination.size()) {
      destination[index] = value;
    } else {
      destination.push_back(value);
    }
  }
}

void readRealArray(const AuxLineStore& store, std::uint64_t molecule, std::string_view key,
                   std::vector<double>& destination, std::int64_t& count) {
  const KeyMatch match = findKeyLine(store, molecule, key);
  if (match) readArrayBlock(store, match, moleculeEnd(store, molecule), destination, count);
}

}  // namespace tabrix
