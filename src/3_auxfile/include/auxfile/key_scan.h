// One pass over a molecule's candidate key lines that finds many keys at
// once, with the same results as looking each key up on its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "auxfile/aux_line_store.h"
#include "auxfile/keyword_lookup.h"

namespace tabrix {

struct KeySpec {
  std::string_view key;
  // A single-value key is decided by its first matching line; an array key
  // by its last, since every matching line starts a new read.
  bool array = false;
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

 private:
  friend void matchKeyLines(const AuxLineStore&, std::uint64_t, const KeySet&,
                            std::span<KeyMatch>);
  static constexpr std::size_t kQuadSlots = 4096;
  static std::size_t quadSlot(std::uint32_t fourBytes) {
    return (fourBytes * 2654435761u) >> 20;
  }

  std::vector<KeySpec> keys_;
  std::array<std::uint64_t, kQuadSlots> quads_{};
  std::array<bool, 256> inQuads_{};  // the bytes of the keys' first four bytes
  std::uint64_t shortKeys_ = 0;
  std::uint64_t singleKeys_ = 0;
};

// For each key of the set, the line that decides it in molecule k: the first
// candidate line containing a single-value key, the last one containing an
// array key, each looked for before the line's first double quote
// (keySearchPart), as the key-by-key lookups look. matches must have one
// element per key; keys not found stay unmatched.
void matchKeyLines(const AuxLineStore& store, std::uint64_t molecule, const KeySet& keys,
                   std::span<KeyMatch> matches);

}  // namespace tabrix
