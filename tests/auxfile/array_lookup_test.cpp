/*
 * Checks how readRealArray finds a key's line within one molecule, takes the count announced in
 * its brackets and collects that many numbers from the lines below. Tables of small texts are
 * turned into an AuxLineStore by storeFromText, read once per row and compared by count and
 * values. The count goes in as -1, so a key that was not found can be told from an array of no
 * values. The vector is resized to the count before it is compared.
 */
#include "reference/keyword_lookups.h"
#include "auxfile/array_lookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

struct ArrayRead {
  std::vector<double> values;
  std::int64_t count = -1;  // -1: left untouched
};

// The marker line goes in front of the body, so the body belongs to molecule 1 and a row needs no
// marker of its own.
ArrayRead read(const std::string& body, const std::string& key) {
  const AuxLineStore store = storeFromText(" START OF KYRAL FILE\n" + body);
  ArrayRead result;
  readRealArray(store, 1, key, result.values, result.count);
  // An untouched count of -1 must become 0 here, as a cast to size_t would turn it into an
  // enormous size.
  result.values.resize(result.count < 0 ? 0 : static_cast<std::size_t>(result.count));
  return result;
}

struct ArrayCase {
  std::string name;
  std::string body;
  std::string key;
  std::int64_t count;
  std::vector<double> values;
};

TEST(ReadRealArray, ReadsTheAnnouncedValuesFromTheLinesAfterTheKeyLine) {
  // The expected count is the number of values delivered, not the number announced: A[2000000000]
  // over a single 1 gives 1. In " 1 abc 2" the word yields 2 and the 2 is then read itself, so
  // A[3] gets 1, 2, 2.
  const std::vector<ArrayCase> cases = {
      {"split over two lines", " EIGENVALUES[006]=\n  1 2 3 4\n  5 6\n", "EIGENVALUES", 6,
       {1, 2, 3, 4, 5, 6}},
      {"tabs and commas separate", " E[4]=\n1\t2,3 , 4\n", "E[", 4, {1, 2, 3, 4}},
      {"comment lines supply nothing",
       " OCC[3]=\n #  Below active space\n 2.0\n #  Active space\n 1.0 0.5\n", "OCC", 3,
       {2.0, 1.0, 0.5}},
      {"values beyond the count are ignored", " A[3]=\n 1 2 3 4 5\n 9\n", "A[", 3, {1, 2, 3}},
      {"numbers in the key line are not elements", " A[2]= 7 8\n 1 2\n", "A[", 2, {1, 2}},
      {"blank lines do not end the read", " A[2]=\n\n   \n 1\n\n 2\n", "A[", 2, {1, 2}},
      {"a short block reads on into the next key line", " A[3]=\n 1 2\n NEXT_KEY=5 6\n", "A[", 3,
       {1, 2, 5}},
      {"a word takes the next number of its line", " A[3]=\n 1 abc 2\n", "A[", 3, {1, 2, 2}},
      {"a count of zero reads no line", " A[0]=\n 1 2\n", "A[", 0, {}},
      {"a key line without a count", " A=\n 1 2\n", "A=", 0, {}},
      // A reaction path writes one set of lists per point: the first, like
      // every other value, is that of the first point.
      {"the first block of a repeated key decides", " A[2]=\n 1 2\n A[3]=\n 7 8 9\n", "A[", 2,
       {1, 2}},
      {"a key inside longer keys: the first one decides",
       " ALPHA_EIGENVALUES[3]=\n 3 4 5\n EIGENVALUES[2]=\n 1 2\n BETA_EIGENVALUES[1]=\n 6\n",
       "EIGENVALUES", 3, {3, 4, 5}},
      {"the file ends before the count is reached", " A[5]=\n 1 2\n 3", "A[", 3, {1, 2, 3}},
      {"a corrupt count costs nothing", " A[2000000000]=\n 1\n", "A[", 1, {1}},
      {"an absent key leaves the count untouched", " B[2]=\n 1 2\n", "A[", -1, {}},
      {"CR LF line ends", " A[2]=\r\n 1\r\n 2\r\n", "A[", 2, {1, 2}},
      {"a quoted text naming the key starts no read", " A[2]=\n 1 2\n TITLE=\"A[1]=\"\n 9\n",
       "A[", 2, {1, 2}},
  };
  for (const ArrayCase& c : cases) {
    const ArrayRead result = read(c.body, c.key);
    EXPECT_EQ(result.count, c.count) << c.name;
    EXPECT_EQ(result.values, c.values) << c.name;
  }
}

// A read ends with its molecule: before the next molecule's marker line, or
// at the end of the file. Within the block it reads on through key lines.
TEST(ReadRealArray, StopsAtTheEndOfTheMolecule) {
  struct Case {
    std::string name;
    std::string text;
    std::uint64_t molecule;
    std::int64_t count;
    std::vector<double> values;
  };
  // The key search takes in the next marker line, while the reading stops before it. With "A[2]="
  // standing only in that marker line the key is found but nothing may be read, so the count
  // becomes 0 and does not stay -1.
  const std::vector<Case> cases = {
      {"a short block stops before the next marker line",
       " START OF KYRAL FILE\n A[5]=\n 1 2\n START OF KYRAL FILE 9\n 3 4 5\n", 1, 2, {1, 2}},
      {"the next molecule keeps its own numbers",
       " START OF KYRAL FILE\n A[5]=\n 1 2\n START OF KYRAL FILE\n A[2]=\n 3 4 5\n", 2, 2, {3, 4}},
      {"a huge count in every block",
       " START OF KYRAL FILE\n A[999999999]=\n 1 2\n START OF KYRAL FILE\n A[999999999]=\n 3\n"
       " START OF KYRAL FILE\n A[999999999]=\n 4 5\n",
       2, 1, {3}},
      {"the last molecule reads to the end of the file",
       " START OF KYRAL FILE\n A[2]=\n 1\n START OF KYRAL FILE\n A[9]=\n 3\n B=4\n 5", 2, 3,
       {3, 4, 5}},
      {"a marker in a line that is not a key line ends nothing",
       " START OF KYRAL FILE\n A[2]=\n 1\n  2 START OF KYRAL FILE\n", 1, 2, {1, 2}},
      {"the next marker line as the only match reads no line",
       " START OF KYRAL FILE\n B[2]=\n 1 2\n START OF KYRAL FILE A[2]=\n 7 8\n", 1, 0, {}},
  };
  for (const Case& c : cases) {
    const AuxLineStore store = storeFromText(c.text);
    std::vector<double> values;
    std::int64_t count = -1;
    readRealArray(store, c.molecule, "A[", values, count);
    values.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(values, c.values) << c.name;
  }
}

TEST(ReadRealArray, ValueLinesAreReadWhole) {
  // Files written with a higher output precision have lines of numbers far
  // longer than 120 characters; their last numbers belong to this array.
  std::string line;
  // Each number takes 18 characters, three blanks among them, so the line has 216. A cut at 120
  // would leave six whole numbers and a broken seventh.
  for (int i = 1; i <= 12; ++i) line += "   -12.3456789012" + std::to_string(i % 10);
  ASSERT_GT(line.size(), 180u);
  const ArrayRead result = read(" EIGENVALUES[12]=\n" + line + "\n 99\n", "EIGENVALUES");
  // Stops the test before values[11] is read from a vector that may be shorter.
  ASSERT_EQ(result.count, 12);
  EXPECT_NEAR(result.values[11], -12.34567890122, 1e-12);  // the twelfth number, past column 180
}

}  // namespace
}  // namespace tabrix
