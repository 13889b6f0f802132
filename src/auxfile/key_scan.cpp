/*
 * Gives each key a bit by its place in the list, then walks one molecule's key lines, noting where
 * each key matches, until no key is left to search for.
 */
#include "auxfile/key_scan.h"

namespace tabrix {

KeySet::KeySet(std::span<const KeySpec> keys) {
  for (const KeySpec& spec : keys) {
    if (keys_.size() == kMaxKeys) break;
    const std::uint64_t bit = std::uint64_t{1} << keys_.size();
    // An empty key is stored too, so that a key's bit number stays its index in keys_ and in
    // matches.
    keys_.push_back(spec);
    if (spec.key.empty()) continue;  // an empty key matches nothing
    searched_ |= bit;
    if (!spec.lastLineDecides) firstLineKeys_ |= bit;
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
  std::uint64_t searching = keys.searched();
  // With 3 matches the mask is binary 111, so no later key writes past the span.
  if (matches.size() < KeySet::kMaxKeys) searching &= (std::uint64_t{1} << matches.size()) - 1;
  const std::uint64_t lastLineKeys = keys.lastLineKeys();
  for (std::uint64_t p = span.first; p <= span.last && searching != 0; ++p) {
    const KeyLineEntry& entry = keyLineEntry(store, p);
    const std::string_view line = store.text.substr(entry.offset, entry.width);
    const std::uint64_t found = keys.findIn(line, searching, [&](std::size_t i, std::size_t at) {
      // A key decided by its last line stays in searching, so a later match overwrites the earlier
      // one.
      matches[i] = {line, p, static_cast<std::uint32_t>(at + 1), entry.runsOn != 0};
    });
    // Most keys are decided by their first matching line.
    searching &= ~(found & ~lastLineKeys);
  }
}

}  // namespace tabrix
