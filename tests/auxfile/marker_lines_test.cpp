/*
 * Checks the search that finds the lines opening a molecule, and the run starts and ends it notes
 * on the way. Tables of short texts pin the rules, each with the offset or run line expected. Two
 * tests cut a text at each length, search the cut view and, where no marker is found, go on in the
 * whole text from the resume of the first result. Another walks random texts from marker to marker
 * and compares the offsets with the molecule starts in the text's index.
 */
#include "auxfile/marker_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/aux_line_store.h"
#include "support/random_aux.h"

namespace tabrix {
namespace {

// No line can start at this offset, so a case without a marker line uses the same expected field
// as one with it.
constexpr std::size_t kNone = std::string::npos;

// Gives the same offset for both position arguments and declares the text complete, so a last line
// without a feed is judged as it stands. The start returned counts from the beginning of text, not
// from the offset given.
std::size_t firstMarkerLine(const std::string& text, std::size_t from, bool startsLine) {
  const MarkerLineSearch found = findMarkerLine(text, from, from, startsLine, true);
  return found.found ? found.start : kNone;
}

TEST(MarkerLines, AreKeyLinesWhoseSearchablePartHoldsTheMarker) {
  const std::string marker = " START OF KYRAL FILE";
  struct Case {
    const char* name;
    std::string text;
    std::size_t from;
    // True if a line begins at from itself. If false, nothing counts before the next line feed.
    bool startsLine;
    std::size_t expected;
  };
  // The marker's 19 characters must end within the line's first 120: behind a blank and 100
  // letters they end at character 120 and count, behind 101 letters at 121 and do not. A quote
  // before the marker hides it, a quote after it does not.
  const Case cases[] = {
      {"at the start", marker + "\n", 0, true, 0},
      {"on the second line", " TITLE=\"x\"\n" + marker + "\n", 0, true, 11},
      {"from the first character", "START OF KYRAL FILE\n", 0, true, 0},
      {"two leading blanks: no key line", "  START OF KYRAL FILE\n", 0, true, kNone},
      {"past the first 120 characters", " " + std::string(101, 'A') + "START OF KYRAL FILE\n", 0,
       true, kNone},
      {"within the first 120 characters", " " + std::string(100, 'A') + "START OF KYRAL FILE\n",
       0, true, 0},
      {"inside a quoted text", " TITLE=\"START OF KYRAL FILE\"\n", 0, true, kNone},
      {"a quote after it", marker + " \"x\"\n", 0, true, 0},
      {"lower case", " start of kyral file\n", 0, true, kNone},
      {"two blanks between words", " START OF  KYRAL FILE\n", 0, true, kNone},
      {"a line that began before the view", marker + "\n", 0, false, kNone},
      {"a line that begins before from", marker + "\n" + marker + "\n", 1, false, 21},
      {"the marker cut off by the input's end", " START OF KYRAL FIL", 0, true, kNone},
      {"a CR LF line end", " A\r\n" + marker + "\r\n", 0, true, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstMarkerLine(c.text, c.from, c.startsLine), c.expected) << c.name;
  }
}

TEST(MarkerLines, AViewCutInsideAMarkerIsLookedAtAgainWhenItGrows) {
  // The title line takes 11 bytes with its feed, so the marker line starts at 11 whichever search
  // finds it.
  const std::string text = " TITLE=\"x\"\n START OF KYRAL FILE\n";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    // The last argument says that more input may follow, so a marker cut off by the view's end is
    // left open, not ruled out.
    const MarkerLineSearch partial = findMarkerLine(text.substr(0, cut), 0, 0, true, false);
    if (partial.found) {
      EXPECT_EQ(partial.start, 11u) << cut;
      continue;
    }
    // Only the search position moves on to resume. Had the first search resumed behind a marker it
    // saw just a part of, this one would miss it.
    const MarkerLineSearch whole = findMarkerLine(text, 0, partial.resume, true, true);
    ASSERT_TRUE(whole.found) << cut;
    EXPECT_EQ(whole.start, 11u) << cut;
  }
}

// The run lines a search passes before the marker line it finds (or before
// its resume) tell the run that an input's first block belongs to: the last
// of them counts, found by the rules of the marker.
TEST(MarkerLines, NoteTheLastRunLineBeforeTheMarker) {
  const std::string start = " START OF KYRAL PROGRAM\n";
  const std::string end = " END OF KYRAL PROGRAM\n";
  const std::string marker = " START OF KYRAL FILE\n";
  struct Case {
    const char* name;
    std::string text;
    RunLine expected;
  };
  // The limit of 120 characters holds here too: a start has 22 characters and fits behind a blank
  // and 97 letters, an end has 20 and fits behind 99. One letter more pushes the last character to
  // 121. A run line behind the first marker line is not noted, because the search stops at that
  // marker.
  const Case cases[] = {
      {"a run's start", start + marker, RunLine::Start},
      {"a run's end", end + marker, RunLine::End},
      {"the last of several", start + end + start + marker, RunLine::Start},
      {"an end after a start", start + " TITLE=\"x\"\n" + end + marker, RunLine::End},
      {"none", " TITLE=\"x\"\n" + marker, RunLine::None},
      {"in a quoted text", " TITLE=\"START OF KYRAL PROGRAM\"\n" + marker, RunLine::None},
      {"after a quote", " A=\"x\" END OF KYRAL PROGRAM\n" + marker, RunLine::None},
      {"two leading blanks: no key line", "  START OF KYRAL PROGRAM\n" + marker, RunLine::None},
      {"a start within the first 120 characters",
       " " + std::string(97, 'A') + "START OF KYRAL PROGRAM\n" + marker, RunLine::Start},
      {"a start past them", " " + std::string(98, 'A') + "START OF KYRAL PROGRAM\n" + marker,
       RunLine::None},
      {"an end within the first 120 characters",
       " " + std::string(99, 'A') + "END OF KYRAL PROGRAM\n" + marker, RunLine::End},
      {"an end past them", " " + std::string(100, 'A') + "END OF KYRAL PROGRAM\n" + marker,
       RunLine::None},
      {"lower case", " start of kyral program\n" + marker, RunLine::None},
      {"after the marker line", marker + start + marker, RunLine::None},
      {"both in one line: the later", " START OF KYRAL PROGRAM END OF KYRAL PROGRAM\n" + marker,
       RunLine::End},
      {"no marker: to the end", start + " A=1\n", RunLine::Start},
      {"CR LF line ends", " START OF KYRAL PROGRAM\r\n START OF KYRAL FILE\r\n", RunLine::Start},
  };
  for (const Case& c : cases) {
    // Whether a marker was found is not checked, as one text has none and its run line must be
    // told all the same.
    EXPECT_EQ(findMarkerLine(c.text, 0, 0, true, true, RunLines::Noted).runLine, c.expected)
        << c.name;
  }
}

// A view that ends inside a run line leaves it to be looked at once the
// view grows, so that the bytes arriving in pieces tell what the whole does.
TEST(MarkerLines, ARunLineCutByTheViewsEndIsLookedAtAgain) {
  // The end stands before the start, so a cut between them can note End first and must still come
  // out as Start.
  const std::string text =
      " TITLE=\"x\"\n END OF KYRAL PROGRAM\n START OF KYRAL PROGRAM\n A=1\n START OF KYRAL FILE\n";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const MarkerLineSearch partial =
        findMarkerLine(text.substr(0, cut), 0, 0, true, false, RunLines::Noted);
    RunLine seen = partial.runLine;
    if (!partial.found) {
      const MarkerLineSearch whole =
          findMarkerLine(text, 0, partial.resume, true, true, RunLines::Noted);
      ASSERT_TRUE(whole.found) << cut;
      // None from the second search says only that it passed no run line itself, so it must not
      // wipe out what the first one noted.
      if (whole.runLine != RunLine::None) seen = whole.runLine;
    }
    EXPECT_EQ(seen, RunLine::Start) << cut;
  }
}

// The marker lines the search finds one after the other are the molecules'
// first lines of the text's own index, whatever the text holds.
TEST(MarkerLines, AreTheLinesThatOpenTheIndexsMolecules) {
  const std::vector<std::string> keys = {"START OF KYRAL FILE", "TITLE", "EIGENVALUES",
                                         "END OF KYRAL PROGRAM", "START OF KYRAL PROGRAM"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::string text = testing::randomAuxText(seed, keys, 1 + static_cast<int>(seed % 60));
    const AuxLineStore store = indexAuxText(text);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t k = 1; k <= moleculeCount(store); ++k) {
      // Molecules count from 1 but moleculeStarts from 0, hence k - 1.
      expected.push_back(keyLineEntry(store, store.moleculeStarts[k - 1]).offset);
    }
    // Noting run lines must not change which marker lines are found, so both ways are held against
    // the same list.
    for (const RunLines runLines : {RunLines::Ignored, RunLines::Noted}) {
      std::vector<std::uint64_t> found;
      std::size_t from = 0;
      std::size_t searchFrom = 0;
      // Each round goes on behind the marker found before: from moves one byte past its start,
      // searchFrom to its resume. If neither moved, the same line would be found again and the
      // loop would not end.
      for (MarkerLineSearch line = findMarkerLine(text, from, searchFrom, true, true, runLines);
           line.found; line = findMarkerLine(text, from, searchFrom, true, true, runLines)) {
        found.push_back(line.start);
        from = line.start + 1;
        searchFrom = line.resume;
      }
      EXPECT_EQ(found, expected) << "seed " << seed;
    }
  }
}

// The second argument tells whether the view reaches the input's end. The count includes the line
// end: 20 characters and a feed make 21, a CR before the feed makes 22.
TEST(MarkerLineBytes, TheLineThroughItsLineFeedOrItsFirstCharacters) {
  EXPECT_EQ(markerLineBytes(" START OF KYRAL FILE\n A=1\n", false), 21u);
  EXPECT_EQ(markerLineBytes(" START OF KYRAL FILE\r\n", false), 22u);
  // With its feed this line has 321 bytes, but the count stops at 122 even though more input may
  // follow, so the line's end need not be in view.
  const std::string longLine = " START OF KYRAL FILE" + std::string(300, 'x') + "\n";
  EXPECT_EQ(markerLineBytes(longLine, false), 122u);
  // Not yet known before the input's end, known at it.
  EXPECT_EQ(markerLineBytes(" START OF KYRAL FILE", false), 0u);
  EXPECT_EQ(markerLineBytes(" START OF KYRAL FILE", true), 20u);
}

}  // namespace
}  // namespace tabrix
