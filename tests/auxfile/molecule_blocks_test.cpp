/*
 * Splits text into one block per molecule and checks each block's key-line index against the slice
 * of the whole text's index for the same molecule. One helper walks the blocks in order and counts
 * them, and the tests differ only in the text they feed it. That text comes from hand-written edge
 * cases, the fixture files on disk and seeded random files.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/aux_line_store.h"
#include "support/random_aux.h"
#include "support/store_from_text.h"

namespace tabrix {
namespace {

using testing::storeFromText;

// Molecule by molecule, each block must hold exactly the candidate key lines
// of that molecule's span in the whole file's index.
void expectBlocksMatchTheWholeIndex(const std::string& text, const std::string& context) {
  const AuxLineStore whole = storeFromText(text);
  MoleculeBlocks blocks(whole.text);
  AuxLineStore block;
  std::uint64_t k = 0;
  while (blocks.next(block)) {
    ++k;
    // Checked before the span is looked up, so a surplus block ends the helper instead of asking
    // for a molecule past the last one.
    ASSERT_LE(k, moleculeCount(whole)) << context;
    ASSERT_EQ(moleculeCount(block), 1u) << context;
    const MoleculeSpan span = moleculeSpan(whole, k);
    // Spans count from 1 and include both ends: a span of 2 to 3 copies the elements at offsets 1
    // and 2.
    const std::vector<KeyLineEntry> expected(whole.keyLineIndex.begin() + (span.first - 1),
                                             whole.keyLineIndex.begin() + span.last);
    EXPECT_EQ(block.keyLineIndex, expected) << context << ", molecule " << k;
  }
  EXPECT_EQ(k, moleculeCount(whole)) << context;
  // Asking again after the end must go on giving false.
  EXPECT_FALSE(blocks.next(block)) << context;
}

TEST(MoleculeBlocks, EachBlockHoldsItsMoleculesSpan) {
  const std::vector<std::string> texts = {
      "",
      "\n",
      " START OF KYRAL FILE",
      " START OF KYRAL FILE\n",
      " header\n A=1\n START OF KYRAL FILE\n B=2\n  1 2\n START OF KYRAL FILE\n C=3",
      " START OF KYRAL FILE\n START OF KYRAL FILE\n",
      " no molecule here\n  START OF KYRAL FILE\n",
      " START OF KYRAL FILE\r\n X=1\r\n LAST=2\r\n",
  };
  for (const std::string& text : texts) expectBlocksMatchTheWholeIndex(text, "[" + text + "]");
}

TEST(MoleculeBlocks, MatchTheWholeIndexOnTheFixtures) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TABRIX_TEST_DATA) / "fixtures")) {
    // Binary mode keeps CR LF as it is in the file on every platform.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    expectBlocksMatchTheWholeIndex(text.str(), entry.path().filename().string());
  }
}

TEST(MoleculeBlocks, MatchTheWholeIndexOnRandomFiles) {
  const std::vector<std::string> keys = {"TITLE", "ALPHA", "EIGENVALUES", "START OF KYRAL FILE"};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    expectBlocksMatchTheWholeIndex(testing::randomAuxText(seed, keys, 200),
                                   "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace tabrix
