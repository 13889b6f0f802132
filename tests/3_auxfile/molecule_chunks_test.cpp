#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auxfile/aux_line_store.h"
#include "auxfile/input_bytes.h"
#include "auxfile/molecule_chunks.h"
#include "auxfile/molecule_stream.h"
#include "support/random_aux.h"

namespace tabrix {
namespace {

// A molecule block as the analysis sees it: its text and its key lines,
// counted from the block's start.
struct Block {
  std::string text;
  std::vector<KeyLineEntry> keyLines;
  std::uint64_t moleculeEnd = 0;
  bool operator==(const Block&) const = default;
};

std::vector<Block> streamBlocks(InputBytes& input, std::int64_t most = -1) {
  std::vector<Block> blocks;
  MoleculeStream stream(input);
  AuxLineStore block;
  while ((most < 0 || static_cast<std::int64_t>(blocks.size()) < most) && stream.next(block)) {
    blocks.push_back({std::string(block.text), block.keyLineIndex, block.lastMoleculeEnd});
  }
  return blocks;
}

// The blocks of each chunk's molecules, then those of the stream that goes
// on where a block too long to cut out begins.
std::vector<Block> chunkedBlocks(const std::string& text, MoleculeChunks::Sizes sizes,
                                 std::size_t pieceSize, MoleculeChunks::Next& end) {
  TextInput input(text, pieceSize);
  MoleculeChunks chunks(input, sizes);
  std::vector<Block> blocks;
  MoleculeChunk chunk;
  while ((end = chunks.next(chunk)) == MoleculeChunks::Next::Chunk) {
    TextInput chunkInput(chunk.text);
    for (Block& block : streamBlocks(chunkInput, chunk.last ? -1 : chunk.molecules)) {
      blocks.push_back(std::move(block));
    }
    if (!chunk.last) {
      // Its closing marker line opens a block of the next chunk.
      TextInput again(chunk.text);
      EXPECT_EQ(streamBlocks(again).size(), static_cast<std::size_t>(chunk.molecules) + 1);
    }
  }
  if (end == MoleculeChunks::Next::TooLarge) {
    InputFrom rest(input, chunks.offset());
    for (Block& block : streamBlocks(rest)) blocks.push_back(std::move(block));
  }
  return blocks;
}

// Cut into chunks of every size, read in pieces of every size, the blocks
// are the molecule stream's over the whole text.
void expectChunksGiveTheStreamsBlocks(const std::string& text, const std::string& context) {
  TextInput whole(text);
  const std::vector<Block> expected = streamBlocks(whole);
  const std::vector<MoleculeChunks::Sizes> sizes = {
      {.bytes = 1, .molecules = 1, .most = std::size_t{1} << 30},
      {.bytes = 1, .molecules = 1, .most = 64},
      {.bytes = 100, .molecules = 3, .most = 300},
      {},
  };
  for (const MoleculeChunks::Sizes& size : sizes) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                    std::size_t{1} << 20}) {
      const std::string where = context + ", chunk " + std::to_string(size.bytes) + "/" +
                                std::to_string(size.molecules) + "/" + std::to_string(size.most) +
                                ", piece " + std::to_string(piece);
      MoleculeChunks::Next end = MoleculeChunks::Next::End;
      const std::vector<Block> blocks = chunkedBlocks(text, size, piece, end);
      ASSERT_EQ(blocks.size(), expected.size()) << where;
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_TRUE(blocks[i] == expected[i]) << where << ", molecule " << i + 1;
      }
    }
  }
  TextInput input(text, 7);
  MoleculeChunks chunks(input);
  MoleculeChunk chunk;
  while (chunks.next(chunk) == MoleculeChunks::Next::Chunk) {
  }
  EXPECT_EQ(chunks.empty(), text.empty()) << context;
  EXPECT_EQ(chunks.firstBytes(), text.substr(0, MoleculeChunks::kFirstBytesKept)) << context;
}

TEST(MoleculeChunks, CutOnlyAtTheMarkerLinesTheStreamSees) {
  const std::string key100 = " A" + std::string(98, ' ');
  const std::vector<std::string> texts = {
      "",
      "\n",
      " START OF KYRAL FILE",
      " START OF KYRAL FILE\n",
      " header\n A=1\n START OF KYRAL FILE\n B=2\n  1 2\n START OF KYRAL FILE\n C=3",
      " START OF KYRAL FILE\n START OF KYRAL FILE\n START OF KYRAL FILE\n",
      // Markers in lines that are no key lines.
      " START OF KYRAL FILE\n  START OF KYRAL FILE\n xSTART OF KYRAL FILE\n B=1\n",
      "START OF KYRAL FILE\n START OF KYRAL FILE\nASTART OF KYRAL FILE\n B=1\n",
      // Two markers on one line, and a marker first on a line.
      " START OF KYRAL FILE\n XSTART OF KYRAL FILE START OF KYRAL FILE\n B=1\n"
      " START OF KYRAL FILE\n C=2\n",
      // A marker that ends at the line's 120th character counts, one a
      // character later does not, nor one beyond a long line's start.
      " START OF KYRAL FILE\n" + key100 + " START OF KYRAL FILE\n B=1\n" + key100 +
          "  START OF KYRAL FILE\n C=2\n" + key100 + key100 + "START OF KYRAL FILE\n D=3\n",
      // Carriage returns: the width ends before one at the line's end.
      " START OF KYRAL FILE\r\n X=1\r\n" + key100 + "START OF KYRAL FILE\r\n Y=2\r\n" +
          key100 + " START OF KYRAL FILE\r\n Z=3\r\n START OF KYRAL FILE\r",
      " START OF KYRAL FILE\n A\n START OF KYRAL FILE",
      "\r\n START OF KYRAL FILE\r\n\r\n",
      std::string(5000, 'x') + "\n A" + std::string(3000, 'y') + "\n START OF KYRAL FILE\n B=1\n",
      std::string(1, ' ').append(5000, 'x').append(" START OF KYRAL FILE\n START OF KYRAL FILE\n B=1\n"),
      // Markers in quoted texts, which cut nothing, between marker lines and
      // one that ends at its line's first quote.
      " START OF KYRAL FILE\n TITLE=\"START OF KYRAL FILE\"\n A=1\n X\"START OF KYRAL FILE\n"
      " START OF KYRAL FILE\"\n B=2\n K=\"a\" START OF KYRAL FILE\n START OF KYRAL FILE\n C=3\n",
      // A block far longer than a chunk, between short ones.
      " START OF KYRAL FILE\n A=1\n START OF KYRAL FILE\n" + std::string(2000, '1') + "\n" +
          std::string(600, '\n') + " START OF KYRAL FILE\n B=2\n START OF KYRAL FILE\n C=3\n",
  };
  for (const std::string& text : texts) expectChunksGiveTheStreamsBlocks(text, "[" + text + "]");
}

TEST(MoleculeChunks, GiveTheStreamsBlocksOnTheFixturesAndRandomFiles) {
  std::string fixtures;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TABRIX_TEST_DATA) / "fixtures")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fixtures += text.str();
  }
  expectChunksGiveTheStreamsBlocks(fixtures, "the fixtures");
  const std::vector<std::string> keys = {"TITLE", "ALPHA", "EIGENVALUES", "START OF KYRAL FILE"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    expectChunksGiveTheStreamsBlocks(testing::randomAuxText(seed, keys, 200),
                                     "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace tabrix
