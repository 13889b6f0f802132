// bzip2 blocks decoded side by side: the text of every block in its order,
// on any number of threads, from streams of one block or many and one
// stream after another; failures after the text of the blocks before them;
// and a block that a pattern in its bits cut in two, decoded once joined.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decompressors/bzip2_blocks.h"
#include "input/decompression.h"
#include "support/compress.h"
#include "support/memory_reader.h"

namespace tabrix {
namespace {

using testing::Compressor;

// Lines that bzip2 does not squeeze much, so that a few MB give several
// blocks of 900 kB.
std::string lines(std::size_t bytes, std::uint32_t seed) {
  std::string text;
  std::uint32_t state = seed;
  while (text.size() < bytes) {
    state = state * 1664525u + 1013904223u;
    text.append(" ").append(std::to_string(state % 1000003)).append(" H_O_F=").append(
        std::to_string(state % 977)).append(".5\n");
  }
  return text;
}

testing::ReadOut decodedWith(const std::string& bytes, unsigned threads) {
  const std::unique_ptr<Decompressor> decompressor =
      decompressorOf(ContentKind::Bzip2, std::make_unique<testing::MemoryReader>(bytes),
                     {threads, std::size_t{64} << 20, kDecodedOnThreadsFrom});
  return testing::readAll(*decompressor);
}

TEST(Bzip2BlocksSideBySide, GiveEveryBlockInItsOrder) {
  const std::string text = lines(std::size_t{3} << 20, 1);
  const std::string tail = lines(300000, 2);
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // Runs of a byte are held short in a block: a block of such lines gives
  // some 3 MB, more than it is first given room for, and one of a single
  // byte 46 MB, more than a unit may hold.
  std::string runs;
  for (int i = 0; runs.size() < (std::size_t{8} << 20); ++i) {
    runs.append(std::to_string(i)).append(40, ' ').append("\n");
  }
  const std::string oneByte(std::size_t{50} << 20, ' ');
  const std::vector<Case> cases = {
      {"one stream of blocks", testing::compress(Compressor::Bzip2, text), text},
      {"blocks of runs", testing::compress(Compressor::Bzip2, runs), runs},
      {"blocks of one byte", testing::compress(Compressor::Bzip2, oneByte), oneByte},
      {"streams one after the other",
       testing::compress(Compressor::Bzip2, text) + testing::compress(Compressor::Bzip2, tail) +
           testing::compress(Compressor::Bzip2, ""),
       text + tail},
      {"one block", testing::compress(Compressor::Bzip2, tail), tail},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 3u, 6u}) {
      const testing::ReadOut out = decodedWith(c.bytes, threads);
      EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None)
          << c.name << " " << threads << ": " << out.failure.reason;
      EXPECT_TRUE(out.bytes == c.text) << c.name << " " << threads;
    }
  }
}

TEST(Bzip2BlocksSideBySide, FailAfterTheTextOfTheBlocksBefore) {
  const std::string text = lines(std::size_t{3} << 20, 3);
  const std::string good = testing::compress(Compressor::Bzip2, text);
  std::string corrupt = good;
  corrupt[good.size() * 3 / 4] = static_cast<char>(corrupt[good.size() * 3 / 4] ^ 0x10);
  // A bit of the CRC of the whole stream, which stands in its last bytes:
  // every block's own CRC still holds.
  std::string streamCrc = good;
  streamCrc[good.size() - 2] = static_cast<char>(streamCrc[good.size() - 2] ^ 0x01);
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a corrupt block", corrupt, "the compressed data is corrupt"},
      {"cut off in a block", good.substr(0, good.size() * 3 / 4), "the compressed data is cut off"},
      {"cut off in the stream's end", good.substr(0, good.size() - 3), "the compressed data is cut off"},
      {"the stream's CRC", streamCrc, "the compressed data is corrupt"},
      {"other bytes after the stream", good + "not bzip2 at all, and more", "the compressed data is corrupt"},
      {"a second stream of its head alone", good + "BZh9", "the compressed data is cut off"},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 4u}) {
      const testing::ReadOut out = decodedWith(c.bytes, threads);
      EXPECT_EQ(out.failure.kind, ReadFailure::Kind::Corrupt) << c.name << " " << threads;
      EXPECT_EQ(out.failure.reason, c.reason) << c.name << " " << threads;
      // What the blocks before gave comes first, whole.
      EXPECT_EQ(out.bytes.substr(0, 900000), text.substr(0, 900000)) << c.name << " " << threads;
    }
  }
}

// Where the bits of a stream of one block hold the stream's end.
std::uint64_t endOfBlock(const std::string& stream) {
  constexpr std::uint64_t kEndMagic = 0x177245385090;
  for (std::uint64_t bit = 8 * stream.size() - 80;; --bit) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 48; ++i) {
      const std::uint64_t at = bit + static_cast<std::uint64_t>(i);
      bits = (bits << 1) | ((static_cast<unsigned char>(stream[at / 8]) >> (7 - at % 8)) & 1u);
    }
    if (bits == kEndMagic) return bit;
  }
}

testing::ReadOut streamDecoded(const std::string& stream) {
  const std::unique_ptr<Decompressor> decompressor =
      decompressorOf(ContentKind::Bzip2, std::make_unique<testing::MemoryReader>(stream));
  return testing::readAll(*decompressor);
}

TEST(Bzip2BlocksSideBySide, JoinABlockCutInTwo) {
  const std::string text = lines(200000, 4);
  const std::string stream = testing::compress(Compressor::Bzip2, text);
  const char digit = stream[3];
  const std::string_view block = std::string_view(stream).substr(4);
  const std::uint64_t bits = endOfBlock(stream) - 32;
  const MappedBytes whole = bzip2BlockUnit(block, 0, bits, digit);
  ASSERT_EQ(streamDecoded(bzip2UnitStream({whole.data(), whole.size()})).bytes, text);
  // Cut at bits in every place of a byte, as a pattern in the data may be.
  for (const std::uint64_t cut : {std::uint64_t{4000}, std::uint64_t{40001}, bits / 2 + 3, bits - 9}) {
    const MappedBytes first = bzip2BlockUnit(block, 0, cut, digit);
    const MappedBytes second = bzip2BlockUnit(block.substr(cut / 8), cut % 8, bits - cut, digit);
    EXPECT_EQ(streamDecoded(bzip2UnitStream({first.data(), first.size()})).failure.kind,
              ReadFailure::Kind::Corrupt)
        << cut;
    const std::optional<MappedBytes> joined = joinBzip2Blocks(
        {first.data(), first.size()}, {second.data(), second.size()}, std::size_t{1} << 20);
    ASSERT_TRUE(joined.has_value()) << cut;
    const testing::ReadOut out = streamDecoded(bzip2UnitStream({joined->data(), joined->size()}));
    EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None) << cut << ": " << out.failure.reason;
    EXPECT_TRUE(out.bytes == text) << cut;
  }
  // Blocks that together hold more than a block can are not joined.
  EXPECT_FALSE(joinBzip2Blocks({whole.data(), whole.size()}, {whole.data(), whole.size()}, 1000));
}

}  // namespace
}  // namespace tabrix
