// Where molecule blocks begin: the marker lines, found by the marker text
// alone, without looking at any other line, so that an input is cut into
// blocks far faster than its key lines are found.
#pragma once

#include <cstddef>
#include <string_view>

#include "auxfile/aux_line_store.h"

namespace tabrix {

// What a search for a marker line found in a view of an input's bytes.
struct MarkerLineSearch {
  bool found = false;
  std::size_t start = 0;  // found: where the marker line starts in the view
  // Where a search for the next marker line goes on: after the marker
  // found, or, when none was, where the marker text is looked for again
  // once the view is made longer (a marker or run line that the view's end
  // may cut off is looked at again); the bytes from kLineWidth before it on
  // must then stay in the view.
  std::size_t resume = 0;
  // With RunLines::Noted, the last run line (START or END OF KYRAL PROGRAM,
  // in a key line's searchable part) among the lines the search passed,
  // before the marker line found or the resume: the lines before an
  // input's first block tell the run it belongs to.
  RunLine runLine = RunLine::None;
};

// Whether a search notes the run lines it passes; only the lines before an
// input's first block need it.
enum class RunLines { Ignored, Noted };

// Looks for the first marker line of view that starts at or after from: a
// key line whose searchable part holds the marker. The marker text is
// looked for from searchFrom on (from, or the resume of a search before).
// A line starts after a line feed, or at position 0 when startsLine (the
// view begins the input or a line); a line that begins before the view is
// never one. ends tells that the view reaches the input's end, so that
// nothing it cuts off can follow. Run lines are found by the same rules,
// their texts ordered by where they stand.
MarkerLineSearch findMarkerLine(std::string_view view, std::size_t from, std::size_t searchFrom,
                                bool startsLine, bool ends, RunLines runLines = RunLines::Ignored);

// Bytes of a marker line that a block's text must hold for its last
// candidate line: the line through its line feed, or its first characters
// when it is longer, for only they are ever looked at.
std::size_t markerLineBytes(std::string_view fromLineStart, bool ends);

}  // namespace tabrix
