// The aux file in memory: its lines, the index of its key lines and the
// molecule blocks, all numbered from 1.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "file_bytes.h"

namespace tabrix {

// The text that opens every molecule block.
inline constexpr std::string_view kMoleculeMarker = "START OF KYRAL FILE";

// One entry of the key-line index: the line's number and where it starts in
// the file's bytes.
struct KeyLineEntry {
  std::uint64_t lineNumber = 0;
  std::uint64_t offset = 0;
};

// A molecule's range of key-line index positions, both ends included: its
// own key lines from its marker line on, and the next molecule's marker line
// (or, for the last molecule, the file's last line).
struct MoleculeSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// Lines are never copied: they are views into the file's bytes, found again
// from their offsets. Positions and counts are 64-bit, so files over 4 GB
// and over two thousand million lines are numbered correctly.
struct AuxLineStore {
  FileBytes bytes;
  std::string_view text;
  std::uint64_t lineCount = 0;
  // K + 1 entries: the key lines in file order, then the file's last line.
  std::vector<KeyLineEntry> keyLineIndex;
  // m + 1 entries: the key-line position of each molecule's marker line,
  // then K + 1.
  std::vector<std::uint64_t> moleculeStarts;
};

// Builds the store and its indexes over the bytes of a whole aux file. A line
// ends at a line feed; a carriage return just before it is not part of the
// line; a last line without a line end is still a line.
AuxLineStore buildAuxLineStore(FileBytes bytes);

// The line that starts at a byte offset, without its line end.
std::string_view lineAt(std::string_view text, std::uint64_t offset);

// The offset of the line after the one starting at offset, or text.size()
// when that line is the last.
std::uint64_t nextLineOffset(std::string_view text, std::uint64_t offset);

inline std::uint64_t keyLineCount(const AuxLineStore& store) {
  return store.keyLineIndex.empty() ? 0 : store.keyLineIndex.size() - 1;
}

inline std::uint64_t moleculeCount(const AuxLineStore& store) {
  return store.moleculeStarts.empty() ? 0 : store.moleculeStarts.size() - 1;
}

// Entry p (1 to K + 1) of the key-line index.
inline const KeyLineEntry& keyLineEntry(const AuxLineStore& store, std::uint64_t p) {
  return store.keyLineIndex[p - 1];
}

// The first 120 characters of the line at key-line index position p.
std::string_view keyLine120(const AuxLineStore& store, std::uint64_t p);

// The span of molecule k, 1 to the molecule count.
inline MoleculeSpan moleculeSpan(const AuxLineStore& store, std::uint64_t k) {
  return {store.moleculeStarts[k - 1], store.moleculeStarts[k]};
}

}  // namespace tabrix
