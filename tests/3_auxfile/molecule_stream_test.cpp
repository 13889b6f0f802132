#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/aux_line_store.h"
#include "auxfile/molecule_stream.h"
#include "support/random_aux.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

// Molecule by molecule, read in pieces of the given size, each block must
// hold exactly the candidate key lines of that molecule's span in the whole
// file's index, its text must be those bytes of the file, and its molecule
// must end where it ends in the whole file.
void expectBlocksMatchTheWholeIndex(const std::string& text, const std::string& context,
                                    std::size_t pieceSize) {
  const AuxLineStore whole = storeFromText(text);
  TextInput input(whole.text, pieceSize);
  MoleculeStream blocks(input);
  AuxLineStore block;
  std::uint64_t k = 0;
  while (blocks.next(block)) {
    ++k;
    const std::string where = context + ", piece " + std::to_string(pieceSize) + ", molecule " +
                              std::to_string(k);
    ASSERT_LE(k, moleculeCount(whole)) << where;
    ASSERT_EQ(moleculeCount(block), 1u) << where;
    const MoleculeSpan span = moleculeSpan(whole, k);
    ASSERT_EQ(block.keyLineIndex.size(), span.last - span.first + 1) << where;
    for (std::uint64_t p = span.first; p <= span.last; ++p) {
      const KeyLineEntry& expected = keyLineEntry(whole, p);
      const KeyLineEntry& actual = block.keyLineIndex[p - span.first];
      EXPECT_EQ(actual.offset + block.textOffset, expected.offset) << where;
      EXPECT_EQ(keyLine120(block, p - span.first + 1), keyLine120(whole, p)) << where;
    }
    EXPECT_EQ(block.text, whole.text.substr(block.textOffset, block.text.size())) << where;
    EXPECT_EQ(moleculeEnd(block, 1) + block.textOffset, moleculeEnd(whole, k)) << where;
  }
  EXPECT_EQ(k, moleculeCount(whole)) << context;
  EXPECT_FALSE(blocks.next(block)) << context;
  EXPECT_EQ(blocks.empty(), text.empty()) << context;
}

void expectBlocksMatchTheWholeIndex(const std::string& text, const std::string& context) {
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                                  std::size_t{64}, std::size_t{1} << 20}) {
    expectBlocksMatchTheWholeIndex(text, context, piece);
  }
}

TEST(MoleculeStream, EachBlockHoldsItsMoleculesSpan) {
  const std::vector<std::string> texts = {
      "",
      "\n",
      " START OF KYRAL FILE",
      " START OF KYRAL FILE\n",
      " header\n A=1\n START OF KYRAL FILE\n B=2\n  1 2\n START OF KYRAL FILE\n C=3",
      " START OF KYRAL FILE\n START OF KYRAL FILE\n",
      " no molecule here\n  START OF KYRAL FILE\n",
      " START OF KYRAL FILE\r\n X=1\r\n LAST=2\r\n",
      " START OF KYRAL FILE\n A\n START OF KYRAL FILE",
      " START OF KYRAL FILE\r",
      "\r\n START OF KYRAL FILE\r\n\r\n",
      // Long lines before the first molecule: one passed unread, one key
      // line, one that ends the input.
      std::string(5000, 'x') + "\n A" + std::string(3000, 'y') + "\n START OF KYRAL FILE\n B=1\n",
      std::string(5000, 'x') + "\n",
      " " + std::string(5000, 'x') + " START OF KYRAL FILE",
      // Markers inside quoted texts open no molecule.
      " TITLE=\"START OF KYRAL FILE\"\n START OF KYRAL FILE\n TITLE=\"START OF KYRAL FILE\"\n"
      " A=1\n X\"START OF KYRAL FILE\n START OF KYRAL FILE\"\n B=2\n",
  };
  for (const std::string& text : texts) expectBlocksMatchTheWholeIndex(text, "[" + text + "]");
}

TEST(MoleculeStream, MatchesTheWholeIndexOnTheFixtures) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TABRIX_TEST_DATA) / "fixtures")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    expectBlocksMatchTheWholeIndex(text.str(), entry.path().filename().string());
  }
}

TEST(MoleculeStream, MatchesTheWholeIndexOnRandomFiles) {
  const std::vector<std::string> keys = {"TITLE", "ALPHA", "EIGENVALUES", "START OF KYRAL FILE"};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    expectBlocksMatchTheWholeIndex(testing::randomAuxText(seed, keys, 200),
                                   "seed " + std::to_string(seed));
  }
}

// Lines longer than any piece, and longer than 64 bytes, are found whole.
TEST(MoleculeStream, LongLinesAcrossPieces) {
  std::string text = " START OF KYRAL FILE" + std::string(300, 'x') + "\n TITLE=\"t\"\n";
  text += std::string(5000, '1') + "\n START OF KYRAL FILE\n";
  expectBlocksMatchTheWholeIndex(text, "long lines");
}

}  // namespace
}  // namespace tabrix
