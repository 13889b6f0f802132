// zstd frames and xz blocks decoded side by side: the bytes of every unit
// in their order, whatever the threads and the memory given, a failure
// after the bytes of the units before it, and the units that cannot be
// held whole left to the sequential decoder.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decompressors/parallel_units.h"
#include "input/decompression.h"
#include "support/compress.h"
#include "support/kept_conversion.h"
#include "support/memory_reader.h"
#include "support/run_program.h"

namespace tabrix {
namespace {

using testing::Compressor;

// Lines of numbers, different from frame to frame, of about bytes.
std::string lines(std::size_t bytes, int seed) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text.append(" ").append(std::to_string((i + seed) * 7919 % 100003)).append(" H_O_F=1.0\n");
  }
  return text;
}

testing::ReadOut decodedWith(const std::string& bytes, unsigned threads, std::size_t memory,
                             ContentKind kind = ContentKind::Zstd) {
  const std::unique_ptr<Decompressor> decompressor = decompressorOf(
      kind, std::make_unique<testing::MemoryReader>(bytes), {threads, memory, kDecodedOnThreadsFrom});
  return testing::readAll(*decompressor);
}

TEST(ZstdFramesSideBySide, GiveEveryFrameInItsOrder) {
  const std::string text = lines(3 << 20, 1);
  // Frames that say their size (zstd runs one after the other) and frames
  // that do not (pzstd's, each after a skippable frame).
  std::string concatenated;
  for (std::size_t at = 0; at < text.size(); at += 300000) {
    concatenated += testing::compress(Compressor::Zstd, text.substr(at, 300000));
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"pzstd", testing::pzstd(text, 200000)},
      {"zstd runs", concatenated},
      {"one frame", testing::compress(Compressor::Zstd, text)},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 3u, 5u}) {
      // Memory for several frames at once, for one at a time, and too
      // little for any: then the frames go to the sequential decoder.
      for (const std::size_t memory : {std::size_t{64} << 20, std::size_t{4} << 20, std::size_t{1} << 16}) {
        const testing::ReadOut out = decodedWith(c.bytes, threads, memory);
        EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None)
            << c.name << " " << threads << " " << memory << ": " << out.failure.reason;
        EXPECT_TRUE(out.bytes == text) << c.name << " " << threads << " " << memory;
      }
    }
  }
}

TEST(ZstdFramesSideBySide, FailAfterTheBytesOfTheFramesBefore) {
  const std::string first = lines(400000, 2);
  const std::string second = lines(400000, 3);
  const std::string third = lines(400000, 4);
  const std::string good = testing::compress(Compressor::Zstd, first);
  std::string corrupt = testing::compress(Compressor::Zstd, second);
  corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
  const std::string last = testing::compress(Compressor::Zstd, third);
  struct Case {
    const char* name;
    std::string bytes;
    ReadFailure::Kind failure;
  };
  const std::vector<Case> cases = {
      {"a corrupt frame", good + corrupt + last, ReadFailure::Kind::Corrupt},
      {"cut off in a frame", good + last.substr(0, last.size() / 2), ReadFailure::Kind::Corrupt},
      {"other bytes after the frames", good + "not zstd at all, and more", ReadFailure::Kind::Corrupt},
      {"a window beyond the limit", good + testing::zstdWithWindow(second, 30), ReadFailure::Kind::MemoryLimit},
  };
  for (const Case& c : cases) {
    const testing::ReadOut out = decodedWith(c.bytes, 4, std::size_t{32} << 20);
    EXPECT_EQ(out.failure.kind, c.failure) << c.name << ": " << out.failure.reason;
    // What the frames before gave comes first, whole.
    EXPECT_EQ(out.bytes.substr(0, first.size()), first) << c.name;
  }
}

TEST(XzBlocksSideBySide, GiveEveryBlockInItsOrder) {
  const std::string text = lines(3 << 20, 5);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"blocks of 256 KiB", testing::xzInBlocks(text, 256 << 10)},
      {"two streams of blocks", testing::xzInBlocks(text.substr(0, 1 << 20), 300000) +
                                    testing::xzInBlocks(text.substr(1 << 20), 300000)},
      {"one block", testing::compress(Compressor::Xz, text)},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 3u, 5u}) {
      // Memory for several blocks at once, and for none: then the blocks
      // are decoded on the reading thread.
      for (const std::size_t memory : {std::size_t{64} << 20, std::size_t{1} << 16}) {
        const testing::ReadOut out = decodedWith(c.bytes, threads, memory, ContentKind::Xz);
        EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None)
            << c.name << " " << threads << " " << memory << ": " << out.failure.reason;
        EXPECT_TRUE(out.bytes == text) << c.name << " " << threads << " " << memory;
      }
    }
  }
}

TEST(XzBlocksSideBySide, FailAfterTheBytesOfTheBlocksBefore) {
  const std::string text = lines(2 << 20, 6);
  const std::string good = testing::xzInBlocks(text, 256 << 10);
  std::string corrupt = good;
  // A byte inside the fifth block's compressed data.
  corrupt[corrupt.size() * 5 / 8] = static_cast<char>(corrupt[corrupt.size() * 5 / 8] ^ 0x55);
  struct Case {
    const char* name;
    std::string bytes;
    ReadFailure::Kind failure;
  };
  const std::vector<Case> cases = {
      {"a corrupt block", corrupt, ReadFailure::Kind::Corrupt},
      {"cut off in a block", good.substr(0, good.size() * 5 / 8), ReadFailure::Kind::Corrupt},
      {"other bytes after the stream", good + "not xz at all, and more", ReadFailure::Kind::Corrupt},
  };
  for (const Case& c : cases) {
    const testing::ReadOut out = decodedWith(c.bytes, 4, std::size_t{32} << 20, ContentKind::Xz);
    EXPECT_EQ(out.failure.kind, c.failure) << c.name << ": " << out.failure.reason;
    // What the blocks before gave comes first, whole.
    EXPECT_EQ(out.bytes.substr(0, 1 << 20), text.substr(0, 1 << 20)) << c.name;
  }
}

// Units converted where they are decoded give the bytes at their edges in
// order, their blocks between, whatever the threads and the memory: too
// little for all threads at once (the threads wait for room, the first
// unit never), too little for a unit (it is decoded as a stream), and units
// decoded before the conversion began.
TEST(UnitsSideBySide, GiveTheirConvertedBlocksBetweenTheBytesAtTheirEdges) {
  const std::string text = lines(3 << 20, 7);
  struct Case {
    const char* name;
    std::string bytes;
    ContentKind kind;
  };
  const std::vector<Case> cases = {
      {"pzstd", testing::pzstd(text, 200000), ContentKind::Zstd},
      {"xz -T", testing::xzInBlocks(text, 256 << 10), ContentKind::Xz},
      {"bzip2", testing::compress(Compressor::Bzip2, text), ContentKind::Bzip2},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {2u, 8u}) {
      for (const std::size_t memory :
           {std::size_t{64} << 20, std::size_t{6} << 20, std::size_t{2} << 20, std::size_t{1} << 16}) {
        const std::unique_ptr<Decompressor> decompressor =
            decompressorOf(c.kind, std::make_unique<testing::MemoryReader>(c.bytes),
                           {threads, memory, kDecodedOnThreadsFrom});
        ReadFailure failure;
        const std::string out = testing::readConverted(*decompressor, failure);
        EXPECT_EQ(failure.kind, ReadFailure::Kind::None) << c.name << ": " << failure.reason;
        EXPECT_TRUE(out == text) << c.name << " " << threads << " " << memory;
      }
    }
  }
}

// Units that end at ';', found by looking for ';' or '|': a unit cut at a
// '|' fails, and decodes once joined with the units after it up to its ';'.
class SemicolonUnits : public UnitCodec {
 public:
  Found find(std::string_view bytes, std::size_t, bool ended) const override {
    const std::size_t end = bytes.find_first_of(";|");
    if (end != std::string_view::npos) return {Found::Kind::Unit, end + 1};
    return ended ? Found{Found::Kind::Error, 0, "cut off"} : Found{Found::Kind::More};
  }
  Decoded decode(unsigned, std::string_view unit, std::size_t, MappedBytes& output,
                 ReadFailure& failure) override {
    if (unit.back() != ';') {
      failure = {ReadFailure::Kind::Corrupt, 0, "cut at a pattern"};
      return Decoded::Failed;
    }
    output.resize(unit.size() - 1);
    if (unit.size() > 1) std::memcpy(output.data(), unit.data(), unit.size() - 1);
    return Decoded::Done;
  }
  std::size_t likelyOutput(std::string_view unit) const override { return unit.size(); }
  std::optional<MappedBytes> join(std::string_view first, std::string_view second) const override {
    if (first.size() + second.size() > 12) return std::nullopt;
    MappedBytes joined;
    joined.resize(first.size() + second.size());
    std::memcpy(joined.data(), first.data(), first.size());
    std::memcpy(joined.data() + first.size(), second.data(), second.size());
    return joined;
  }
};

TEST(UnitsSideBySide, JoinAUnitCutAtAPatternWithTheUnitsAfterIt) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"no pattern", "ab;cd;", "abcd", ""},
      {"a unit cut once", "ab|cd;ef;", "ab|cdef", ""},
      {"a unit cut twice", "ab;g|h|i;jk;", "abg|h|ijk", ""},
      {"the last unit cut", "ab;c|d;", "abc|d", ""},
      {"a unit that fails joined", "ab;cd|ef|gh|ij|kl;", "ab", "cut at a pattern"},
      {"cut off after a pattern", "ab;cd|ef", "ab", "cut at a pattern"},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 4u}) {
      ParallelUnitDecompressor decompressor(
          std::make_unique<testing::MemoryReader>(c.bytes), std::make_unique<SemicolonUnits>(),
          [](std::unique_ptr<ByteReader>) { return std::unique_ptr<Decompressor>(); }, threads,
          std::size_t{1} << 20);
      const testing::ReadOut out = testing::readAll(decompressor);
      EXPECT_EQ(out.bytes, c.text) << c.name << " " << threads;
      EXPECT_EQ(out.failure.reason, c.failure) << c.name << " " << threads;
    }
  }
}

}  // namespace
}  // namespace tabrix
