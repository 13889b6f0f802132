#include "auxfile/large_block.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/array_lookup.h"
#include "auxfile/key_scan.h"
#include "support/fixture_texts.h"
#include "support/random_aux.h"

namespace tabrix {
namespace {

// A text in memory as the bytes a block is read again from.
class TextBytes : public BlockBytes {
 public:
  explicit TextBytes(std::string_view text) : text_(text) {}
  std::size_t read(std::uint64_t offset, char* buffer, std::size_t size) const override {
    if (offset >= text_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, text_.size() - offset);
    std::memcpy(buffer, text_.data() + offset, count);
    return count;
  }

 private:
  std::string_view text_;
};

// The keys the tests look for: keys their first line decides and keys
// their last line decides, short ones that occur inside other keys and
// texts, and one in the marker itself.
const std::vector<KeySpec> kKeys = {
    {"TITLE", false},       {"EIGENVALUES", false}, {"MOLECULAR_ORBITAL_OCCUPANCIES", false},
    {"ALPHA_EIGENVALUES", true}, {"X", true},       {"A", false},
    {"KYRAL", false},       {"=", false},           {"X", false},
};

// How a block's bytes after its first piece are taken: by its own thread,
// as parts that other threads took, or every other piece each way.
enum class Taking { Bytes, Parts, Both };
const char* const kTakings[] = {"bytes", "parts", "both"};

// The block from start on taken in pieces of the given size.
LargeBlock takeBlock(std::string_view text, std::uint64_t start, std::size_t piece, Taking taking,
                     const KeySet& keys) {
  LargeBlock block(start, keys);
  std::uint64_t at = start;
  for (int n = 0; !block.complete() && at < text.size(); ++n) {
    const std::string_view bytes = text.substr(at, piece);
    const bool asPart = n > 0 && (taking == Taking::Parts || (taking == Taking::Both && n % 2 == 1));
    if (!asPart) {
      at += block.take(bytes);
      continue;
    }
    LargeBlock part = LargeBlock::part(at, text[at - 1] == '\n', keys);
    const std::size_t taken = part.take(bytes);
    block.takePart(part);
    at += taken;
  }
  if (!block.complete()) block.takeEnd();
  return block;
}

// Every molecule of the text taken as a large block in pieces of the given
// size matches each key in the line the whole text's index matches (and
// tells alike whether it runs on past 120 characters), ends where it ends,
// holds as many results banners, and reads the same array values.
void expectLargeBlocksSeeWhatTheWholeTextShows(const std::string& text, const std::string& context) {
  const AuxLineStore whole = indexAuxText(text);
  const TextBytes bytes(text);
  const KeySet keys(kKeys);
  for (std::uint64_t k = 1; k <= moleculeCount(whole); ++k) {
    const MoleculeSpan span = moleculeSpan(whole, k);
    const std::uint64_t start = keyLineEntry(whole, span.first).offset;
    std::vector<KeyMatch> expected(kKeys.size());
    matchKeyLines(whole, k, keys, expected);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                    std::size_t{1000}, text.size() + 1}) {
      const std::string where = context + ", molecule " + std::to_string(k) + ", piece " +
                                std::to_string(piece);
      for (const Taking taking : {Taking::Bytes, Taking::Parts, Taking::Both}) {
      const std::string how = where + ", " + kTakings[static_cast<int>(taking)];
      LargeBlock block = takeBlock(text, start, piece, taking, keys);
      const AuxLineStore store = block.store(bytes);
      std::vector<KeyMatch> matches(kKeys.size());
      matchKeyLines(store, 1, keys, matches);
      for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const std::string key(kKeys[i].key);
        EXPECT_EQ(matches[i].line, expected[i].line) << how << ", " << key;
        EXPECT_EQ(matches[i].position, expected[i].position) << how << ", " << key;
        EXPECT_EQ(matches[i].runsOn, expected[i].runsOn) << how << ", " << key;
        if (kKeys[i].lastLineDecides || !expected[i]) continue;
        // The array the matched line announces, read from the bytes again.
        ArrayElements want(whole, expected[i], moleculeEnd(whole, k));
        ArrayElements got(store, matches[i], moleculeEnd(store, 1));
        double a = 0.0;
        double b = 0.0;
        for (;;) {
          const bool more = want.next(a);
          ASSERT_EQ(got.next(b), more) << how << ", " << key;
          if (!more) break;
          EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << how << ", " << key;
        }
      }
      EXPECT_EQ(moleculeEnd(store, 1), moleculeEnd(whole, k)) << how;
      EXPECT_EQ(resultsBanners(store, 1), resultsBanners(whole, k)) << how;
      EXPECT_EQ(followedByMolecule(store, 1), followedByMolecule(whole, k)) << how;
      }
    }
  }
}

TEST(LargeBlock, SeesWhatTheWholeTextShowsOfEachMolecule) {
  const std::string marker = " START OF KYRAL FILE";
  std::vector<std::pair<std::string, std::string>> texts = {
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
      {"a last key line that decides nothing", marker + "\n TITLE=1\n TITLE=2"},
      {"keys in the marker lines", marker + " TITLE=m X[1]=\n 7\n TITLE=t\n" + marker + " X[1]=\n"},
      {"key lines that run on past 120 characters",
       marker + "\n TITLE=\"" + std::string(112, 't') + "\"\n A=\"" + std::string(117, 'a') +
           "\"" + std::string(40, ' ') + "\r\n X=" + std::string(130, ' ') + "x\n" + marker +
           " TITLE=" + std::string(120, 'm') + "\n A=\"" + std::string(200, 'b') + "\""},
      {"results banners, and a comment line that only looks like one",
       marker + "\n #   Final SCF results   #\n TITLE=1\n #   Final SCF results   #\n"
                "  # Final SCF results\n" + marker + "\n #" + std::string(110, ' ') +
           "Final SCF results\n"},
  };
  // Arrays announced again and again, single keys repeated: most lines
  // stop deciding anything as the block goes on.
  std::string repeated = marker + "\n";
  for (int i = 0; i < 300; ++i) {
    repeated += " X[2]=\n " + std::to_string(i) + " 1\n TITLE=\"t" + std::to_string(i) +
                "\"\n EIGENVALUES[1]=\n " + std::to_string(i % 7) + "\n";
    if (i % 50 == 0) repeated += " A=" + std::to_string(i) + "\n ALPHA_EIGENVALUES[1]=\n 5\n";
  }
  texts.emplace_back("keys repeated", repeated + marker + "\n X[1]=\n 2\n");
  for (const auto& [name, text] : texts) expectLargeBlocksSeeWhatTheWholeTextShows(text, name);
  const std::vector<std::string> keys = {"EIGENVALUES", "MOLECULAR_ORBITAL_OCCUPANCIES", "X",
                                         "TITLE"};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    expectLargeBlocksSeeWhatTheWholeTextShows(
        testing::randomAuxText(seed, keys, 1 + static_cast<int>(seed % 40)),
        "random " + std::to_string(seed));
  }
}

// Lines of numbers pass 64 bytes at a time: a key line or a results banner
// among them is seen wherever it begins, also right after a feed at the end
// of 64 bytes, and however short or long the lines around it.
TEST(LargeBlock, SeesAKeyLineWhereverItBeginsAmongLinesOfNumbers) {
  const std::string marker = " START OF KYRAL FILE";
  std::string numbers;
  for (int i = 0; i < 12; ++i) numbers.append(" ").append(std::to_string(i)).append(".5 2.25\n\n");
  std::string longLines;
  for (int i = 0; i < 6; ++i) longLines.append("   0.1234   0.5678  -0.9012   0.3456   0.7890\n");
  for (int shift = 0; shift < 140; ++shift) {
    std::string text = marker;
    text.append("\n ").append(static_cast<std::size_t>(shift), '1').append("\n").append(numbers);
    text.append(" TITLE=\"t\"\n X[2]=\n 7 8\n").append(numbers).append(" A\n").append(numbers);
    text.append(longLines).append(" #  Final SCF results  #\n").append(longLines);
    text.append(numbers).append(" #  Final SCF results  #\n").append(numbers);
    text.append(marker).append("\n TITLE=\"next\"\n");
    expectLargeBlocksSeeWhatTheWholeTextShows(text, "shift " + std::to_string(shift));
  }
}

// However many key lines a block holds, it keeps only those that decide a
// key: a block of millions of key lines costs a few lines of memory.
TEST(LargeBlock, KeepsOnlyTheLinesThatDecideAKey) {
  std::string text = " START OF KYRAL FILE\n TITLE=\"first\"\n";
  for (int i = 0; i < 100000; ++i) text += " TITLE=\"again\"\n X[1]=\n 1\n AB\n";
  const KeySet keys(kKeys);
  LargeBlock block(0, keys);
  for (std::size_t at = 0; at < text.size(); at += 4096) block.take(std::string_view(text).substr(at, 4096));
  block.takeEnd();
  const TextBytes bytes(text);
  const AuxLineStore store = block.store(bytes);
  EXPECT_LE(store.keyLineIndex.size(), 2 * kKeys.size() + 70);
  std::vector<KeyMatch> matches(kKeys.size());
  matchKeyLines(store, 1, keys, matches);
  EXPECT_EQ(matches[0].line, " TITLE=\"first\"");
  ASSERT_TRUE(matches[4]);  // X: its last line, whose values follow it
  EXPECT_EQ(store.lineAfter[matches[4].indexPosition - 1], text.rfind(" X[1]=\n") + 7);
}

TEST(LargeBlock, SeesWhatTheWholeFixturesShow) {
  for (const testing::FixtureText& fixture : testing::fixtureTexts()) {
    expectLargeBlocksSeeWhatTheWholeTextShows(fixture.text, fixture.name);
  }
}

}  // namespace
}  // namespace tabrix
