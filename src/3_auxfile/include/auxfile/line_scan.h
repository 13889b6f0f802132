// Finding the next key line in a view of the input: line feeds 64 bytes at
// a time as a bit mask, and for each line a look at its second character.
// A file of short lines is read at close to the speed of reading it, where
// one search call per line would cost more than the line. The build
// compiles this loop for each width of vector instructions the processor
// may have, and the widest one it does have is used.
#pragma once

#include <bit>
#include <cstdint>

#include "auxfile/line_text.h"

namespace tabrix {

// Where the search stands: the view (its first byte is the input's byte at
// offset base), the start of the next line, and the line feeds not yet
// passed of the maskBytes bytes (at most 64) from maskBase on, before which
// the input has been searched. passing: the line being read is known to be
// no key line, and its first bytes have been let go.
struct LineScanState {
  const char* view = nullptr;
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::uint64_t scan = 0;
  std::uint64_t maskBase = 0;
  std::uint64_t maskBytes = 0;
  std::uint64_t mask = 0;
  bool passing = false;
};

// Moves on to the next key line, a line whose second character is an
// upper-case letter: its start and its line feed. False when the view's
// runs of 64 whole bytes hold no further line feed; the state then stands
// where they end.
using KeyLineSearch = bool (*)(LineScanState& state, std::uint64_t& start, std::uint64_t& feed);

// The search for this processor.
KeyLineSearch keyLineSearch();

// The search, over a function that gives the line feeds of 64 bytes as a
// bit mask.
template <std::uint64_t (*feedsOf64)(const char*)>
bool searchKeyLine(LineScanState& state, std::uint64_t& start, std::uint64_t& feed) {
  // The state is kept in locals through the loop: long runs of number lines
  // pass here, line after line.
  const char* const view = state.view;
  const std::uint64_t base = state.base;
  const std::uint64_t end = state.base + state.size;
  std::uint64_t scan = state.scan;
  std::uint64_t maskBase = state.maskBase;
  std::uint64_t maskBytes = state.maskBytes;
  std::uint64_t mask = state.mask;
  bool passing = state.passing;
  bool found = false;
  for (;;) {
    if (mask == 0) {
      std::uint64_t next = maskBase + maskBytes;
      while (next + 64 <= end && (mask = feedsOf64(view + (next - base))) == 0) next += 64;
      maskBase = next;
      if (mask == 0) {
        maskBytes = 0;
        break;
      }
      maskBytes = 64;
    }
    const std::uint64_t lineFeed = maskBase + static_cast<std::uint64_t>(std::countr_zero(mask));
    mask &= mask - 1;
    const std::uint64_t lineStart = scan;
    scan = lineFeed + 1;
    if (passing) {
      passing = false;  // the line was no key line, and its bytes are gone
      continue;
    }
    if (lineStart + 1 < lineFeed && isUpperLetter(view[lineStart + 1 - base])) {
      start = lineStart;
      feed = lineFeed;
      found = true;
      break;
    }
  }
  state.scan = scan;
  state.maskBase = maskBase;
  state.maskBytes = maskBytes;
  state.mask = mask;
  state.passing = passing;
  return found;
}

}  // namespace tabrix
