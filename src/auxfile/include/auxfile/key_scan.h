// One pass over a molecule's candidate key lines that finds many keys at
// once, with the same results as looking each key up on its own.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "auxfile/aux_line_store.h"
#include "auxfile/keyword_lookup.h"
#include "auxfile/line_text.h"

namespace tabrix {

struct KeySpec {
  std::string_view key;
  // A key is decided by its first matching line, as every value and array
  // is; this one by its last (where a block's last line of a kind tells
  // what follows the block).
  bool lastLineDecides = false;
};

// The keys of one pass. A table indexed by a hash of the four bytes at a
// position tells which keys may start there, so that nearly every position
// of a line costs one lookup and no comparison; a byte that stands in no
// key's first four bytes rules out the four positions whose window holds
// it, so runs of digits are passed over four at a time. Keys shorter than
// four bytes are looked for position by position.
class KeySet {
 public:
  static constexpr std::size_t kMaxKeys = 64;
  explicit KeySet(std::span<const KeySpec> keys);

  // Bit i stands for key i. The keys looked for at all (an empty key
  // matches nothing), and those of them that their last line decides.
  std::uint64_t searched() const { return searched_; }
  std::uint64_t lastLineKeys() const { return searched_ & ~firstLineKeys_; }

  // Looks for the keys among in a key line's first 120 characters (line),
  // each before the line's first double quote; calls found(i, position)
  // with the 0-based position of key i's first occurrence, and returns the
  // keys found.
  template <typename Found>
  std::uint64_t findIn(std::string_view line, std::uint64_t among, Found&& found) const;

 private:
  static constexpr std::size_t kQuadSlots = 4096;
  static std::size_t quadSlot(std::uint32_t fourBytes) {
    return (fourBytes * 2654435761u) >> 20;
  }
  static std::uint32_t fourBytesAt(const char* p) {
    std::uint32_t word = 0;
    std::memcpy(&word, p, 4);
    return word;
  }

  std::vector<KeySpec> keys_;
  std::array<std::uint64_t, kQuadSlots> quads_{};
  std::array<bool, 256> inQuads_{};  // the bytes of the keys' first four bytes
  std::uint64_t shortKeys_ = 0;
  std::uint64_t firstLineKeys_ = 0;
  std::uint64_t searched_ = 0;
};

template <typename Found>
std::uint64_t KeySet::findIn(std::string_view line, std::uint64_t among, Found&& found) const {
  const std::size_t length = line.size();
  std::uint64_t inLine = among;  // not yet found in this line
  auto tryKeys = [&](std::size_t i, std::uint64_t candidates) {
    while (candidates != 0) {
      const int index = std::countr_zero(candidates);
      const std::uint64_t bit = std::uint64_t{1} << index;
      candidates &= candidates - 1;
      const std::string_view key = keys_[static_cast<std::size_t>(index)].key;
      if (line.compare(i, key.size(), key) != 0) continue;
      // A key counts only before the line's first double quote. The quote
      // is looked for in the few bytes up to the key's end, and only where
      // a key matched, so that lines without a key cost nothing more.
      const std::size_t end = i + key.size();
      if (keySearchPart(line.substr(0, end)).size() < end) continue;
      found(static_cast<std::size_t>(index), i);
      inLine &= ~bit;
    }
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  for (std::size_t i = 0; i + 4 <= length && (inLine & ~shortKeys_) != 0;) {
    // Windows i to i + 3 all hold the byte at i + 3 among their first four.
    if (!inQuads_[bytes[i + 3]]) {
      i += 4;
      continue;
    }
    const std::uint64_t candidates = quads_[quadSlot(fourBytesAt(line.data() + i))] & inLine;
    if (candidates != 0) tryKeys(i, candidates);
    ++i;
  }
  if ((inLine & shortKeys_) != 0) {
    for (std::size_t i = 0; i < length; ++i) tryKeys(i, inLine & shortKeys_);
  }
  return among & ~inLine;
}

// For each key of the set, the line that decides it in molecule k: the first
// candidate line containing the key (the last one for a key its last line
// decides), looked for before the line's first double quote
// (keySearchPart), as the key-by-key lookups look. matches must have one
// element per key; keys not found stay unmatched.
void matchKeyLines(const AuxLineStore& store, std::uint64_t molecule, const KeySet& keys,
                   std::span<KeyMatch> matches);

}  // namespace tabrix
