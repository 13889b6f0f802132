#include "auxfile/key_scan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "byte_masks.h"  // the processor's own, chosen by the build

namespace tabrix {

KeySet::KeySet(std::span<const KeySpec> keys) {
  static std::atomic<std::uint64_t> sets{0};
  id_ = sets.fetch_add(1, std::memory_order_relaxed) + 1;
  for (const KeySpec& spec : keys) {
    if (keys_.size() == kMaxKeys) break;
    const std::uint64_t bit = std::uint64_t{1} << keys_.size();
    keys_.push_back(spec);
    if (spec.key.empty()) continue;  // an empty key matches nothing
    searched_ |= bit;
    if (!spec.lastLineDecides) firstLineKeys_ |= bit;
    const std::string_view head = spec.key.substr(0, spec.key.size() - 1);
    if (head.find_first_of("=[") != std::string_view::npos) crossing_ |= bit;
    if (spec.key.size() < 4) {
      shortKeys_ |= bit;
    } else {
      quads_[quadSlot(fourBytesAt(spec.key.data()))] |= bit;
      for (std::size_t i = 0; i < 4; ++i) inQuads_[static_cast<unsigned char>(spec.key[i])] = true;
    }
  }
}

namespace {

// A key line's name: its text up to and with its first "=" or "[", or up to
// its first double quote, or all of it; and whether a value follows that
// keys may stand in (none past a quote).
struct LineName {
  std::string_view text;
  bool valueFollows = false;
};

LineName nameEndingAt(std::string_view line, std::size_t end) {
  if (end >= line.size()) return {line, false};
  if (line[end] == '"') return {line.substr(0, end), false};
  return {line.substr(0, end + 1), true};
}

// available: the bytes readable from the line's start on, the line's and
// those after it, so that the line is looked through 16 bytes at a time.
LineName nameOf(std::string_view line, std::size_t available) {
  std::size_t at = 0;
  for (; at < line.size() && at + 16 <= available; at += 16) {
    const std::uint32_t ends = nameEndMaskOf16(line.data() + at);
    if (ends != 0) return nameEndingAt(line, at + static_cast<std::size_t>(std::countr_zero(ends)));
  }
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '=' || c == '[' || c == '"') break;
  }
  return nameEndingAt(line, at);
}

// The names a thread met last, in slots by a hash of their bytes, each with
// the keys of a set that it holds and where; a name that holds more keys
// than a slot has room for is searched each time.
class NameMemory {
 public:
  template <typename Found>
  std::uint64_t findIn(const KeySet& keys, std::string_view line, std::size_t available,
                       std::uint64_t among, Found&& found);

 private:
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kPlaces = 8;
  struct Slot {
    std::uint64_t set = 0;  // the id of the key set, 0 for none
    std::uint64_t keys = 0;
    std::uint8_t length = 0;
    std::uint8_t places = 0;
    std::array<std::uint8_t, kPlaces> key{};
    std::array<std::uint8_t, kPlaces> position{};
    std::array<char, kLineWidth> name{};
  };
  static std::size_t slotOf(std::string_view name) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, name.data(), std::min<std::size_t>(8, name.size()));
    if (name.size() > 8) std::memcpy(&tail, name.data() + name.size() - 8, 8);
    const std::uint64_t mixed = (head * 0x9E3779B97F4A7C15u + tail + name.size()) * 0xC2B2AE3D27D4EB4Fu;
    return static_cast<std::size_t>(mixed >> 56);
  }
  std::array<Slot, kSlots> slots_{};
};

template <typename Found>
std::uint64_t NameMemory::findIn(const KeySet& keys, std::string_view line,
                                 std::size_t available, std::uint64_t among, Found&& found) {
  const std::uint64_t crossing = among & keys.crossingKeys();
  std::uint64_t inLine = crossing != 0 ? keys.findIn(line, crossing, found) : 0;
  among &= ~crossing;
  const LineName name = nameOf(line, available);
  Slot& slot = slots_[slotOf(name.text)];
  if (slot.set != keys.id() || slot.length != name.text.size() ||
      std::memcmp(slot.name.data(), name.text.data(), name.text.size()) != 0) {
    // Searched for every key of the set, so that the slot serves any line
    // of the name.
    slot.set = 0;
    std::array<std::uint8_t, KeySet::kMaxKeys> key{};
    std::array<std::uint8_t, KeySet::kMaxKeys> position{};
    std::size_t places = 0;
    const std::uint64_t held = keys.findIn(
        name.text, keys.searched() & ~keys.crossingKeys(), [&](std::size_t i, std::size_t at) {
          key[places] = static_cast<std::uint8_t>(i);
          position[places] = static_cast<std::uint8_t>(at);
          ++places;
        });
    for (std::size_t p = 0; p < places; ++p) {
      if ((among >> key[p]) & 1u) found(key[p], position[p]);
    }
    if (places <= kPlaces) {
      slot.set = keys.id();
      slot.keys = held;
      slot.length = static_cast<std::uint8_t>(name.text.size());
      slot.places = static_cast<std::uint8_t>(places);
      std::copy_n(key.begin(), places, slot.key.begin());
      std::copy_n(position.begin(), places, slot.position.begin());
      std::memcpy(slot.name.data(), name.text.data(), name.text.size());
    }
    inLine |= held & among;
    among &= ~held;
  } else {
    for (std::size_t p = 0; p < slot.places; ++p) {
      if ((among >> slot.key[p]) & 1u) found(slot.key[p], slot.position[p]);
    }
    inLine |= slot.keys & among;
    among &= ~slot.keys;
  }
  if (name.valueFollows && among != 0) inLine |= keys.findIn(line, among, found, name.text.size());
  return inLine;
}

}  // namespace

void matchKeyLines(const AuxLineStore& store, std::uint64_t molecule, const KeySet& keys,
                   std::span<KeyMatch> matches) {
  for (KeyMatch& match : matches) match = {};
  if (molecule < 1 || molecule > moleculeCount(store)) return;
  thread_local NameMemory memory;
  const MoleculeSpan span = moleculeSpan(store, molecule);
  std::uint64_t searching = keys.searched();
  if (matches.size() < KeySet::kMaxKeys) searching &= (std::uint64_t{1} << matches.size()) - 1;
  const std::uint64_t lastLineKeys = keys.lastLineKeys();
  for (std::uint64_t p = span.first; p <= span.last && searching != 0; ++p) {
    const KeyLineEntry& entry = keyLineEntry(store, p);
    const std::string_view line = store.text.substr(entry.offset, entry.width);
    const std::size_t available = store.text.size() - entry.offset;
    const std::uint64_t found =
        memory.findIn(keys, line, available, searching, [&](std::size_t i, std::size_t at) {
      matches[i] = {line, p, static_cast<std::uint32_t>(at + 1), entry.runsOn != 0};
    });
    // Most keys are decided by their first matching line.
    searching &= ~(found & ~lastLineKeys);
  }
}

}  // namespace tabrix
