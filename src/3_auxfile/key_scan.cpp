#include "auxfile/key_scan.h"

#include <bit>
#include <cstring>

#include "auxfile/line_text.h"

namespace tabrix {
namespace {

std::uint32_t fourBytesAt(const char* p) {
  std::uint32_t word = 0;
  std::memcpy(&word, p, 4);
  return word;
}

}  // namespace

KeySet::KeySet(std::span<const KeySpec> keys) {
  for (const KeySpec& spec : keys) {
    if (keys_.size() == kMaxKeys) break;
    const std::uint64_t bit = std::uint64_t{1} << keys_.size();
    keys_.push_back(spec);
    if (spec.key.empty()) continue;  // an empty key matches nothing
    if (!spec.array) singleKeys_ |= bit;
    if (spec.key.size() < 4) {
      shortKeys_ |= bit;
    } else {
      quads_[quadSlot(fourBytesAt(spec.key.data()))] |= bit;
      for (std::size_t i = 0; i < 4; ++i) inQuads_[static_cast<unsigned char>(spec.key[i])] = true;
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
    const std::size_t length = line.size();
    // Keys still to be looked for in this line: each key's first occurrence
    // in a line is its match position there.
    std::uint64_t inLine = searching;
    auto tryKeys = [&](std::size_t i, std::uint64_t candidates) {
      while (candidates != 0) {
        const int index = std::countr_zero(candidates);
        const std::uint64_t bit = std::uint64_t{1} << index;
        candidates &= candidates - 1;
        const std::string_view key = keys.keys_[static_cast<std::size_t>(index)].key;
        if (line.compare(i, key.size(), key) != 0) continue;
        // A key counts only before the line's first double quote. The quote
        // is looked for in the few bytes up to the key's end, and only where
        // a key matched, so that lines without a key cost nothing more.
        const std::size_t end = i + key.size();
        if (keySearchPart(line.substr(0, end)).size() < end) continue;
        matches[static_cast<std::size_t>(index)] = {line, i + 1, p};
        inLine &= ~bit;
        if ((keys.singleKeys_ & bit) != 0) searching &= ~bit;
      }
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t i = 0; i + 4 <= length && (inLine & ~keys.shortKeys_) != 0;) {
      // Windows i to i + 3 all hold the byte at i + 3 among their first four.
      if (!keys.inQuads_[bytes[i + 3]]) {
        i += 4;
        continue;
      }
      const std::uint64_t candidates =
          keys.quads_[KeySet::quadSlot(fourBytesAt(line.data() + i))] & inLine;
      if (candidates != 0) tryKeys(i, candidates);
      ++i;
    }
    if ((inLine & keys.shortKeys_) != 0) {
      for (std::size_t i = 0; i < length; ++i) tryKeys(i, inLine & keys.shortKeys_);
    }
  }
}

}  // namespace tabrix
