/*
 * Checks that a molecule fed piecewise into a LargeBlock gives the same answers as an index of the
 * whole text. The whole-text index supplies both the start offset of a molecule and the expected
 * results. The block is fed from that offset until it is complete or the text runs out, and is
 * then turned into a store that may reread the text through TextBytes. Key lines, molecule end and
 * real arrays are compared for hand-written texts, random texts and the fixture files.
 */
#include "auxfile/large_block.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/array_lookup.h"
#include "auxfile/key_scan.h"
#include "reference/keyword_lookups.h"
#include "support/random_aux.h"

namespace tabrix {
namespace {

// A text in memory as the bytes a block is read again from.
class TextBytes : public BlockBytes {
 public:
  explicit TextBytes(std::string_view text) : text_(text) {}
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) const override {
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (offset >= text_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, text_.size() - offset);
    std::memcpy(buffer, text_.data() + offset, count);
    return count;
  }

 private:
  // Only a view: the text handed in must outlive this object.
  std::string_view text_;
};

// Every molecule of the text taken as a large block in pieces of the given
// size sees the key lines, the end and the array values that its span of the
// whole text's index gives.
void expectLargeBlocksSeeWhatTheWholeTextShows(const std::string& text, const std::string& context) {
  const AuxLineStore whole = indexAuxText(text);
  const TextBytes bytes(text);
  const std::vector<std::string> arrayKeys = {"EIGENVALUES", "MOLECULAR_ORBITAL_OCCUPANCIES",
                                              "ALPHA_EIGENVALUES", "X"};
  for (std::uint64_t k = 1; k <= moleculeCount(whole); ++k) {
    const MoleculeSpan span = moleculeSpan(whole, k);
    const std::uint64_t start = keyLineEntry(whole, span.first).offset;
    // The last size exceeds the text, so the first call to take gets all the bytes from the start
    // offset on.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                    std::size_t{1000}, text.size() + 1}) {
      const std::string where = context + ", molecule " + std::to_string(k) + ", piece " +
                                std::to_string(piece);
      LargeBlock block(start);
      std::uint64_t at = start;
      while (!block.complete() && at < text.size()) {
        const std::string_view bytesNow = std::string_view(text).substr(at, piece);
        const std::size_t taken = block.take(bytesNow);
        // A block may leave bytes untaken only once it is complete. This also keeps the loop
        // finite: bytesNow is never empty here, so a call that took nothing without completing the
        // block fails at once.
        ASSERT_TRUE(taken == bytesNow.size() || block.complete()) << where;
        at += taken;
      }
      // A block still open when the text runs out, such as a last molecule with no marker line
      // after it, has to be told that no more bytes come before its store is built.
      if (!block.complete()) block.takeEnd();
      const AuxLineStore store = block.store(bytes);
      ASSERT_EQ(store.keyLineIndex.size(), span.last - span.first + 1) << where;
      for (std::uint64_t p = span.first; p <= span.last; ++p) {
        EXPECT_EQ(keyLine120(store, p - span.first + 1), keyLine120(whole, p)) << where << ", p " << p;
      }
      // Compared without adding the start offset, so the store must count the end from the start
      // of the whole text, not of the block.
      EXPECT_EQ(moleculeEnd(store, 1), moleculeEnd(whole, k)) << where;
      for (const std::string& key : arrayKeys) {
        std::vector<double> expected;
        std::int64_t expectedCount = -1;
        readRealArray(whole, k, key, expected, expectedCount);
        std::vector<double> values;
        std::int64_t count = -1;
        readRealArray(store, 1, key, values, count);
        EXPECT_EQ(count, expectedCount) << where << ", " << key;
        // The bytes are compared only when the counts agree and are positive, as memcmp reads
        // count values from both vectors. Comparing bits is stricter than ==, since 0.0 and -0.0
        // differ.
        if (count == expectedCount && count > 0) {
          EXPECT_EQ(std::memcmp(values.data(), expected.data(),
                                static_cast<std::size_t>(count) * sizeof(double)),
                    0)
              << where << ", " << key;
        }
      }
    }
  }
}

TEST(LargeBlock, SeesWhatTheWholeTextShowsOfEachMolecule) {
  const std::string marker = " START OF KYRAL FILE";
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"two molecules with arrays",
       marker + "\n TITLE=\"a\"\n EIGENVALUES[3]=\n  1.0 2.0\n  3.0\n" + marker +
           "\n MOLECULAR_ORBITAL_OCCUPANCIES[2]=\n 2.0 0.0\n"},
      {"a last line without a line end", marker + "\n X[2]=\n  1.0\n  2.5"},
      {"a number line last", marker + "\n EIGENVALUES[5]=\n  1.0 2.0\n"},
      {"CR LF line ends", marker + "\r\n EIGENVALUES[2]=\r\n  1.0\r\n  2.0\r\n" + marker + "\r\n"},
      {"a long key line and a long value line",
       marker + "\n " + std::string(300, 'K') + "\n X[3]=\n " + std::string(500, ' ') +
           "1 2 3\n" + marker + "\n"},
      {"an array read past a key line",
       marker + "\n EIGENVALUES[4]=\n 1.0\n TITLE=5\n 6.0\n" + marker + "\n"},
      {"a marker in a title", marker + "\n TITLE=\"START OF KYRAL FILE\"\n X[1]=\n 1\n"},
      {"an empty last line", marker + "\n X[1]=\n 1\n\n"},
  };
  for (const auto& [name, text] : texts) expectLargeBlocksSeeWhatTheWholeTextShows(text, name);
  const std::vector<std::string> keys = {"EIGENVALUES", "MOLECULAR_ORBITAL_OCCUPANCIES", "X",
                                         "TITLE"};
  // The last argument varies with the seed: 2 at seed 1, 40 at seed 39, 1 at seed 40 and 21 at
  // seed 60.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    expectLargeBlocksSeeWhatTheWholeTextShows(
        testing::randomAuxText(seed, keys, 1 + static_cast<int>(seed % 40)),
        "random " + std::to_string(seed));
  }
}

TEST(LargeBlock, SeesWhatTheWholeFixturesShow) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TABRIX_TEST_DATA) + "/fixtures")) {
    // Binary mode keeps CR LF line ends as they stand, so the offsets are those of the file.
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    expectLargeBlocksSeeWhatTheWholeTextShows(text.str(), entry.path().filename().string());
  }
}

}  // namespace
}  // namespace tabrix
