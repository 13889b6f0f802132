/*
 * Checks the index built over a text: which lines count as key lines, where each molecule begins,
 * and what an entry says about its line. Most tests pass a small text through storeFromText and
 * compare the store's arrays, or the answers of helpers such as moleculeSpan and keyLine120, with
 * expected values. The two arrays work together: moleculeStarts holds positions in keyLineIndex,
 * whose entries hold byte offsets into the text. The last test calls indexAuxText directly on
 * mapped memory, to reach offsets that 32 bits cannot hold.
 */
#include "reference/keyword_lookups.h"
#include "auxfile/aux_line_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "auxfile/keyword_lookup.h"
#include "support/sanitizers.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

// The number of the line an entry points to, counted in the text.
std::uint64_t lineNumberOf(const AuxLineStore& store, const KeyLineEntry& entry) {
  // The text before the offset excludes the entry's own line, so its line feeds number the lines
  // that come earlier.
  const std::string_view before = store.text.substr(0, entry.offset);
  return 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
}

std::vector<std::uint64_t> keyLineNumbers(const AuxLineStore& store) {
  std::vector<std::uint64_t> numbers;
  for (const KeyLineEntry& entry : store.keyLineIndex) numbers.push_back(lineNumberOf(store, entry));
  return numbers;
}

struct StoreCase {
  std::string name;
  std::string text;
  std::vector<std::uint64_t> keyLines;        // all K + 1 entries
  std::vector<std::uint64_t> moleculeStarts;  // all m + 1 entries
};

TEST(AuxLineStore, IndexesKeyLinesAndMolecules) {
  const std::string marker = " START OF KYRAL FILE";
  const std::vector<StoreCase> cases = {
      {"empty file", "", {}, {}},
      {"one empty line", "\n", {1}, {1}},
      {"only a marker line", marker, {1, 1}, {1, 2}},
      {"header, two molecules",
       " START OF KYRAL PROGRAM\n" + marker + "\n TITLE=\"a\"\n  1.0 2.0\n" + marker + "\n X=1\n",
       {1, 2, 3, 5, 6, 6},
       {2, 4, 6}},
      {"CR LF line ends", marker + "\r\n KEY=1\r\n  2.0\r\n", {1, 2, 3}, {1, 3}},
      {"last line without a line end", marker + "\n  1.0\n LAST=2", {1, 3, 3}, {1, 3}},
      {"empty lines are lines", "\n\n" + marker + "\n\n", {3, 4}, {1, 2}},
      {"marker written with two leading blanks starts nothing",
       marker + "\n  START OF KYRAL FILE\n A=1\n", {1, 3, 3}, {1, 3}},
      {"marker from the first character is a key line", "START OF KYRAL FILE\n", {1, 1},
       {1, 2}},
      {"lower-case marker", " start of kyral file\n", {1}, {1}},
      {"marker with two blanks between words", " START OF  KYRAL FILE\n", {1, 1}, {2}},
      {"second character a digit, a hash or lower case", " 1\n #\n a\n", {3}, {1}},
      {"one character, then CR LF", "X\r\nY", {2}, {1}},
      {"marker past position 120", " " + std::string(119, 'X') + marker + "\n", {1, 1}, {2}},
      {"marker inside a title opens nothing", marker + "\n TITLE=\"START OF KYRAL FILE\"\n",
       {1, 2, 2}, {1, 3}},
      {"marker after a closing quote opens nothing", " A=\"x\" START OF KYRAL FILE\n", {1, 1},
       {2}},
      {"marker that ends at the line's first quote", " XSTART OF KYRAL FILE\"\n", {1, 1},
       {1, 2}},
  };
  for (const StoreCase& c : cases) {
    const AuxLineStore store = storeFromText(c.text);
    EXPECT_EQ(keyLineNumbers(store), c.keyLines) << c.name;
    EXPECT_EQ(store.moleculeStarts, c.moleculeStarts) << c.name;
  }
}

// Each molecule's block counts its results banners (comment lines that
// hold "Final SCF results"), the lines before the first marker counting for
// none; and only the last molecule runs to the text's end.
TEST(AuxLineStore, CountsEachBlocksResultsBanners) {
  const std::string marker = " START OF KYRAL FILE\n";
  const std::string banner = " #        Final SCF results         #\n";
  // In the third block the phrase begins after 112 characters, so only "Final SC" lies within the
  // first 120 and no banner is counted.
  const AuxLineStore store = storeFromText(
      banner + marker + " A=1\n" + banner + " HEAT_OF_FORMATION=1\n" + banner +
      " HEAT_OF_FORMATION=2\n" + marker + banner + "  #  Final SCF results\n" +
      " TITLE=\"Final SCF results\"\n #  final scf results\n" + marker + " #" +
      std::string(110, ' ') + "Final SCF results\n");
  ASSERT_EQ(moleculeCount(store), 3u);
  EXPECT_EQ(resultsBanners(store, 1), 2u);
  EXPECT_EQ(resultsBanners(store, 2), 1u);  // a key line or two leading blanks hold none
  EXPECT_EQ(resultsBanners(store, 3), 0u);  // past the first 120 characters
  EXPECT_TRUE(followedByMolecule(store, 1));
  EXPECT_TRUE(followedByMolecule(store, 2));
  EXPECT_FALSE(followedByMolecule(store, 3));
}

// Whether a key line runs on past its 120 characters: a character other
// than a blank after them, a carriage return before the line feed aside.
TEST(AuxLineStore, TellsAKeyLineThatRunsOnPast120Characters) {
  struct Case {
    std::string name;
    std::string line;
    bool runsOn;
  };
  // Three characters and 117 more make exactly 120, so what a row adds starts in column 121. A
  // carriage return followed by a blank is not part of the line end and counts as a character.
  const std::string line120 = " A=" + std::string(117, 'x');
  const std::vector<Case> cases = {
      {"120 characters", line120 + "\n", false},
      {"120 characters and CR LF", line120 + "\r\n", false},
      {"a 121st character", line120 + "y\n", true},
      {"blanks after them", line120 + "     \n", false},
      {"blanks, then a character", line120 + "     z\n", true},
      {"a carriage return in the middle", line120 + "\r \n", true},
      {"the last line, without a line end", line120 + "q", true},
      {"a short line", " A=1\n", false},
  };
  for (const Case& c : cases) {
    const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n" + c.line);
    // The vector itself is counted from 0, unlike keyLineEntry: entry 0 is the marker, entry 1 the
    // line under test.
    ASSERT_GE(store.keyLineIndex.size(), 2u) << c.name;
    EXPECT_EQ(store.keyLineIndex[1].runsOn != 0, c.runsOn) << c.name;
  }
}

TEST(AuxLineStore, SpansShareTheirBoundaries) {
  // Molecule 1 runs over positions 1 to 3 and molecule 2 over 3 to 5: a span's last position is
  // the next molecule's marker or, for the last molecule, the closing entry.
  const AuxLineStore store = storeFromText(
      " START OF KYRAL FILE\n A=1\n START OF KYRAL FILE\n B=2\n  3.0\n");
  ASSERT_EQ(moleculeCount(store), 2u);
  EXPECT_EQ(moleculeSpan(store, 1).first, 1u);
  EXPECT_EQ(moleculeSpan(store, 1).last, 3u);
  EXPECT_EQ(moleculeSpan(store, 2).first, 3u);
  EXPECT_EQ(moleculeSpan(store, 2).last, 5u);  // the end entry: line 5, a number line
  EXPECT_EQ(lineNumberOf(store, keyLineEntry(store, 5)), 5u);
  EXPECT_EQ(keyLine120(store, 5), "  3.0");
}

TEST(AuxLineStore, KeyLinesAreSeenThroughTheirFirst120Characters) {
  const std::string longLine = " KEY=" + std::string(200, '7');
  const AuxLineStore store = storeFromText(longLine + "\r\n" + " SHORT\r\n");
  EXPECT_EQ(keyLine120(store, 1), longLine.substr(0, 120));
  EXPECT_EQ(keyLine120(store, 2), " SHORT");
  // Exactly 120 characters before the CR LF: the CR is not a character.
  const std::string exact(1, ' ');
  const AuxLineStore exactStore = storeFromText(exact + std::string(119, 'E') + "\r\n");
  EXPECT_EQ(keyLine120(exactStore, 1).size(), 120u);
  EXPECT_EQ(keyLine120(exactStore, 1).back(), 'E');
}

TEST(AuxLineStore, LineNavigationByOffset) {
  // "one" starts at 0, "two" at 5, the empty line at 9 and "last" at 10; the size is 14. The last
  // line has no line feed, so the step from it lands on the size, where lineAt gives an empty
  // line.
  const std::string text = "one\r\ntwo\n\nlast";
  EXPECT_EQ(lineAt(text, 0), "one");
  EXPECT_EQ(nextLineOffset(text, 0), 5u);
  EXPECT_EQ(lineAt(text, 5), "two");
  EXPECT_EQ(lineAt(text, 9), "");
  EXPECT_EQ(lineAt(text, 10), "last");
  EXPECT_EQ(nextLineOffset(text, 10), text.size());
  EXPECT_EQ(lineAt(text, text.size()), "");
}

// Positions past 4 GB: a text of 4 GB and a little more whose only lines
// stand at its very end. Its untouched pages cost no memory.
TEST(AuxLineStore, OffsetsPastFourGigabytes) {
#if defined(TABRIX_UNDER_SANITIZER) || defined(_WIN32)
  GTEST_SKIP() << "needs 4 GB of address space without sanitizer shadow memory";
#else
  const std::uint64_t size = (std::uint64_t{1} << 32) + 65536;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) GTEST_SKIP() << "no 4 GB of address space";
  char* bytes = static_cast<char*>(mapping);
  // The rest of the mapping reads as zero bytes, which form one long first line without an entry.
  // The leading line feed ends it; without that the marker would not stand on a line of its own.
  const std::string tail = "\n START OF KYRAL FILE\n TITLE=\"far\"\n HEAT_OF_FORMATION=-1.5\n";
  std::copy(tail.begin(), tail.end(), bytes + size - tail.size());
  const AuxLineStore store = indexAuxText(std::string_view(bytes, size));
  ASSERT_EQ(moleculeCount(store), 1u);
  // The tail has 59 characters and the marker follows its first line feed, so the offset is
  // 4295032774. Kept in 32 bits it would wrap to 65478.
  EXPECT_EQ(keyLineEntry(store, 1).offset, size - tail.size() + 1);
  EXPECT_GT(keyLineEntry(store, 1).offset, std::uint64_t{1} << 32);
  EXPECT_EQ(findKeywordText(store, 1, "TITLE"), "far");
  EXPECT_EQ(findKeywordReal(store, 1, "HEAT_OF_FORMATION"), -1.5);
  // The store was indexed from a view of these bytes, so the lookups come before the mapping is
  // released.
  munmap(mapping, size);
#endif
}

}  // namespace
}  // namespace tabrix
