/*
 * Looks for many keys in one pass over a molecule's candidate lines. Each key owns one bit, and
 * tables indexed by byte value tell which keys can start with a given pair of bytes, so few
 * positions need a full comparison. Bit i, key i and match i belong together throughout.
 */
#include "key_scan.h"

#include <bit>

#include "line_text.h"

namespace tabrix {

KeySet::KeySet(std::span<const KeySpec> keys) {
  for (const KeySpec& spec : keys) {
    if (keys_.size() == kMaxKeys) break;
    const std::uint64_t bit = std::uint64_t{1} << keys_.size();
    // Empty keys are stored too, so that later keys keep their index in the results.
    keys_.push_back(spec);
    if (spec.key.empty()) continue;  // an empty key matches nothing
    if (!spec.array) singleKeys_ |= bit;
    firstByte_[static_cast<unsigned char>(spec.key[0])] |= bit;
    if (spec.key.size() == 1) {
      oneByteKeys_ |= bit;
    } else {
      secondByte_[static_cast<unsigned char>(spec.key[1])] |= bit;
    }
  }
}

void matchKeyLines(const AuxLineStore& store, std::uint64_t molecule, const KeySet& keys,
                   std::span<KeyMatch> matches) {
  for (KeyMatch& match : matches) match = {};
  if (molecule < 1 || molecule > moleculeCount(store)) return;
  const MoleculeSpan span = moleculeSpan(store, molecule);
  std::uint64_t searching = 0;
  for (std::size_t i = 0; i < keys.keys_.size() && i < matches.size(); ++i) {
    if (!keys.keys_[i].key.empty()) searching |= std::uint64_t{1} << i;
  }
  for (std::uint64_t p = span.first; p <= span.last && searching != 0; ++p) {
    const std::string_view line = keyLine120(store, p);
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t length = line.size();
    // Keys still to be looked for in this line: each key's first occurrence
    // in a line is its match position there.
    std::uint64_t inLine = searching;
    for (std::size_t i = 0; i < length && inLine != 0; ++i) {
      std::uint64_t candidates = keys.firstByte_[bytes[i]] & inLine;
      if (candidates == 0) continue;
      // With keys AB (bit 0) and AC (bit 1), the text AC gives 11 for its first byte and 10 for
      // its second, leaving AC alone. On a line's last byte only one-byte keys remain.
      candidates &= (i + 1 < length ? keys.secondByte_[bytes[i + 1]] : 0) | keys.oneByteKeys_;
      while (candidates != 0) {
        const int index = std::countr_zero(candidates);
        const std::uint64_t bit = std::uint64_t{1} << index;
        candidates &= candidates - 1;
        const std::string_view key = keys.keys_[static_cast<std::size_t>(index)].key;
        if (line.substr(i, key.size()) != key) continue;
        matches[static_cast<std::size_t>(index)] = {line, i + 1, p};
        inLine &= ~bit;
        // A single key keeps its first matching line, whereas an array key stays in the search and
        // a later line replaces its match.
        if ((keys.singleKeys_ & bit) != 0) searching &= ~bit;
      }
    }
  }
}

}  // namespace tabrix
