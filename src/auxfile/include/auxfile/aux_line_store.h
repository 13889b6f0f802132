// The aux file in memory: its lines, the index of its key lines and the
// molecule blocks, all numbered from 1.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "auxfile/line_text.h"

namespace tabrix {

// The text that opens every molecule block.
inline constexpr std::string_view kMoleculeMarker = "START OF KYRAL FILE";

// A run of KYRAL (one input file, one job after the other) opens with the
// first line and closes with the second; its jobs' blocks stand between.
// Older versions write neither.
inline constexpr std::string_view kRunStart = "START OF KYRAL PROGRAM";
inline constexpr std::string_view kRunEnd = "END OF KYRAL PROGRAM";

// Which of the two a key line is, or neither.
enum class RunLine : std::uint8_t { None, Start, End };

// The banner KYRAL writes, in comment lines, above the results of each job
// it runs: a block that holds it twice holds the results of two jobs.
inline constexpr std::string_view kResultsBanner = "Final SCF results";

// One entry of the key-line index: where the line starts in the store's
// text, how many of its characters count (at most 120), and whether the
// line runs on past them (a character other than a blank after them). All
// share one word, so that a block made of nothing but short key lines costs
// 8 bytes a line.
struct KeyLineEntry {
  std::uint64_t offset : 56 = 0;
  std::uint64_t width : 7 = 0;
  std::uint64_t runsOn : 1 = 0;
  bool operator==(const KeyLineEntry&) const = default;
};

// The bytes of a block that is not held in memory, as its input holds them,
// read again by offset for the value lines of its arrays.
class BlockBytes {
 public:
  virtual ~BlockBytes() = default;
  // Up to size bytes from offset on; fewer only at the input's end, or when
  // reading failed (which the provider tells).
  virtual std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) const = 0;
};

// A molecule's range of key-line index positions, both ends included: its
// own key lines from its marker line on, and the next molecule's marker line
// (or, for the last molecule, the file's last line).
struct MoleculeSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// Lines are never copied: they are views into the file's bytes, which the
// caller keeps; but for a block too large to hold, whose text holds only the
// first characters of its key lines. Positions and counts are 64-bit, so
// files over 4 GB and over two thousand million lines are numbered
// correctly.
struct AuxLineStore {
  std::string_view text;
  // K + 1 entries: the key lines in file order, then the file's last line.
  std::vector<KeyLineEntry> keyLineIndex;
  // m + 1 entries: the key-line position of each molecule's marker line,
  // then K + 1.
  std::vector<std::uint64_t> moleculeStarts;
  // Where the lines of the last molecule end: the end of the text, or, for
  // a block taken out of a longer file, the start of the next molecule's
  // marker line. Every other molecule ends where the next one's marker line
  // starts.
  std::uint64_t lastMoleculeEnd = 0;
  // A block too large to hold: its value lines are read from bytes, and the
  // line after key line p starts there at lineAfter[p - 1]; its end counts
  // in the offsets of bytes too. Null for a text that holds every line.
  const BlockBytes* bytes = nullptr;
  std::vector<std::uint64_t> lineAfter;
  // m + 1 entries: how many results banners (comment lines holding
  // kResultsBanner) the lines before each molecule's marker line hold,
  // then the count of all; molecule k holds the difference of entries k
  // and k - 1.
  std::vector<std::uint64_t> bannersBefore;
  // The last molecule is followed by another one, whose marker line is the
  // store's last line: a block taken out of a longer input. In a text
  // indexed whole, the last molecule runs to the text's end.
  bool lastMoleculeFollowed = false;
};

// Whether a line is a comment line (its second character "#") whose first
// 120 characters hold the results banner. The banner's "F" is looked for
// first: the other comment lines, boxes of "#" and blanks, hold none.
inline bool holdsResultsBanner(std::string_view line) {
  if (line.size() < 2 || line[1] != '#') return false;
  line = first120(line);
  const char* const end = line.data() + line.size();
  for (const char* at = line.data();;) {
    const auto* letter = static_cast<const char*>(std::memchr(at, 'F', static_cast<std::size_t>(end - at)));
    if (letter == nullptr || end - letter < static_cast<std::ptrdiff_t>(kResultsBanner.size())) {
      return false;
    }
    if (std::string_view(letter, kResultsBanner.size()) == kResultsBanner) return true;
    at = letter + 1;
  }
}

// Indexes the bytes of a whole aux file. A line ends at a line feed; a
// carriage return just before it is not part of the line; a last line
// without a line end is still a line.
AuxLineStore indexAuxText(std::string_view text);

// Whether a key line holds the molecule marker in the part where keys are
// looked for (keySearchPart), so that a title naming the marker opens no
// molecule. The search goes by the marker's "Y", which few key lines hold,
// rather than by its common first letter. The quote is looked for only in
// a line that holds the marker, whose first marker decides: a later one
// lies past the quote too.
inline bool holdsMoleculeMarker(std::string_view line) {
  line = first120(line);
  constexpr std::size_t kAnchor = 10;  // "START OF KYRAL FILE"[10] == 'Y'
  static_assert(kMoleculeMarker[kAnchor] == 'Y');
  for (std::size_t at = line.find('Y', kAnchor); at != std::string_view::npos;
       at = line.find('Y', at + 1)) {
    if (line.compare(at - kAnchor, kMoleculeMarker.size(), kMoleculeMarker) == 0) {
      return at - kAnchor + kMoleculeMarker.size() <= keySearchPart(line).size();
    }
  }
  return false;
}

// The line that starts at a byte offset, without its line end.
std::string_view lineAt(std::string_view text, std::uint64_t offset);

// The offset of the line after the one starting at offset, or text.size()
// when that line is the last.
std::uint64_t nextLineOffset(std::string_view text, std::uint64_t offset);

// The line that starts at offset, with offset moved to the line after it.
std::string_view takeLine(std::string_view text, std::uint64_t& offset);

inline std::uint64_t moleculeCount(const AuxLineStore& store) {
  return store.moleculeStarts.empty() ? 0 : store.moleculeStarts.size() - 1;
}

// Entry p (1 to K + 1) of the key-line index.
inline const KeyLineEntry& keyLineEntry(const AuxLineStore& store, std::uint64_t p) {
  return store.keyLineIndex[p - 1];
}

// The first 120 characters of the line at key-line index position p.
inline std::string_view keyLine120(const AuxLineStore& store, std::uint64_t p) {
  const KeyLineEntry& entry = keyLineEntry(store, p);
  return store.text.substr(entry.offset, entry.width);
}

// Where the lines of molecule k end (1 to the molecule count): the value
// lines of its arrays stop there.
inline std::uint64_t moleculeEnd(const AuxLineStore& store, std::uint64_t k) {
  return k < moleculeCount(store) ? keyLineEntry(store, store.moleculeStarts[k]).offset
                                  : store.lastMoleculeEnd;
}

// The span of molecule k, 1 to the molecule count.
inline MoleculeSpan moleculeSpan(const AuxLineStore& store, std::uint64_t k) {
  return {store.moleculeStarts[k - 1], store.moleculeStarts[k]};
}

// Whether another molecule's block follows that of molecule k.
inline bool followedByMolecule(const AuxLineStore& store, std::uint64_t k) {
  return k < moleculeCount(store) || store.lastMoleculeFollowed;
}

// The results banners in the block of molecule k.
inline std::uint64_t resultsBanners(const AuxLineStore& store, std::uint64_t k) {
  return store.bannersBefore.size() > k ? store.bannersBefore[k] - store.bannersBefore[k - 1] : 0;
}

}  // namespace tabrix
