// A decompressor decoded on a thread of its own gives what it would give on
// the reading thread: the same bytes however they are cut, then the same
// end, failure or memory error, as often as it is read again.
#include "decompressors/decoding_ahead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/compress.h"
#include "support/memory_reader.h"

namespace tabrix {
namespace {

using testing::MemoryReader;
using testing::readAll;
using testing::ReadOut;

enum class Ending { End, Failure, MemoryError };

// Gives bytes in pieces of varying sizes, then ends as told.
class ScriptedDecompressor : public Decompressor {
 public:
  ScriptedDecompressor(std::string bytes, Ending ending) : bytes_(std::move(bytes)), ending_(ending) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    if (taken_ == bytes_.size()) {
      switch (ending_) {
        case Ending::End:
          return 0;
        case Ending::Failure:
          failure_ = {ReadFailure::Kind::Corrupt, 0, "the compressed data is corrupt"};
          return -1;
        case Ending::MemoryError:
          throw std::bad_alloc();
      }
    }
    const std::size_t count = std::min({size, 1 + (taken_ * 31 + 5) % 9000, bytes_.size() - taken_});
    std::memcpy(buffer, bytes_.data() + taken_, count);
    taken_ += count;
    return static_cast<std::int64_t>(count);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return taken_ / 2; }
  std::size_t memory() const override { return 1000; }

 private:
  std::string bytes_;
  Ending ending_;
  std::size_t taken_ = 0;
  ReadFailure failure_;
};

std::string someBytes(std::size_t count) {
  std::mt19937 random(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

struct AheadCase {
  const char* name;
  Ending ending;
  std::size_t blockBytes;
  std::size_t blocks;
};

class DecodingAheadEnding : public ::testing::TestWithParam<AheadCase> {};

TEST_P(DecodingAheadEnding, GivesTheBytesAndThenTheEndAgainAndAgain) {
  const AheadCase& c = GetParam();
  const std::string bytes = someBytes(300000);
  DecodingAhead ahead(std::make_unique<ScriptedDecompressor>(bytes, c.ending), c.blockBytes,
                      c.blocks);
  EXPECT_EQ(ahead.memory(), 1000 + c.blockBytes * c.blocks);
  std::string out;
  char buffer[5000];
  // Reads of every size, smaller and larger than the blocks.
  for (std::size_t size = 1; out.size() < bytes.size(); size = size % 4999 + 97) {
    const std::int64_t got = ahead.read(buffer, size);
    ASSERT_GT(got, 0) << out.size();
    out.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_TRUE(out == bytes);
  EXPECT_EQ(ahead.fileBytesRead(), bytes.size() / 2);
  for (int again = 0; again < 2; ++again) {
    switch (c.ending) {
      case Ending::End:
        EXPECT_EQ(ahead.read(buffer, sizeof buffer), 0);
        break;
      case Ending::Failure:
        EXPECT_EQ(ahead.read(buffer, sizeof buffer), -1);
        EXPECT_EQ(ahead.failure().kind, ReadFailure::Kind::Corrupt);
        EXPECT_EQ(ahead.failure().reason, "the compressed data is corrupt");
        break;
      case Ending::MemoryError:
        EXPECT_THROW(ahead.read(buffer, sizeof buffer), std::bad_alloc);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnding, DecodingAheadEnding,
    ::testing::Values(AheadCase{"EndInBlocksOfOneByte", Ending::End, 1, 2},
                      AheadCase{"EndInBlocksOfSevenBytes", Ending::End, 7, 3},
                      AheadCase{"EndInBlocksOfPages", Ending::End, 4096, 4},
                      AheadCase{"FailureInBlocksOfSevenBytes", Ending::Failure, 7, 2},
                      AheadCase{"FailureInBlocksOfPages", Ending::Failure, 4096, 4},
                      AheadCase{"MemoryErrorInBlocksOfSevenBytes", Ending::MemoryError, 7, 2},
                      AheadCase{"MemoryErrorInBlocksOfPages", Ending::MemoryError, 4096, 4}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

// A reader that goes before its decoder has read to the end stops it.
TEST(DecodingAhead, EndsWithItsReaderPartWay) {
  DecodingAhead ahead(std::make_unique<ScriptedDecompressor>(someBytes(1 << 20), Ending::End), 512, 2);
  char buffer[100];
  EXPECT_GT(ahead.read(buffer, sizeof buffer), 0);
}

// A large gzip file read with two threads is decoded ahead; it gives what
// the decompressor gives on the reading thread, whole and cut off.
TEST(DecodingAhead, GivesALargeGzipFileAsTheReadingThreadWould) {
  const std::string plain = someBytes(std::size_t{5} << 20);
  const std::string gzip = testing::compress(testing::Compressor::Gzip, plain);
  ASSERT_GE(gzip.size(), kDecodedAheadFrom);
  const DecoderThreads two{.threads = 2, .memory = std::size_t{64} << 20, .fileBytes = gzip.size()};
  for (const std::size_t cut : {gzip.size(), gzip.size() - 1000}) {
    const std::string bytes = gzip.substr(0, cut);
    std::unique_ptr<Decompressor> ahead =
        decompressorOf(ContentKind::Gzip, std::make_unique<MemoryReader>(bytes), two);
    std::unique_ptr<Decompressor> here =
        decompressorOf(ContentKind::Gzip, std::make_unique<MemoryReader>(bytes));
    EXPECT_GT(ahead->memory(), here->memory());
    const ReadOut fromAhead = readAll(*ahead);
    const ReadOut fromHere = readAll(*here);
    EXPECT_TRUE(fromAhead.bytes == fromHere.bytes) << cut;
    EXPECT_EQ(fromAhead.failure.kind, fromHere.failure.kind) << cut;
    EXPECT_EQ(fromAhead.failure.reason, fromHere.failure.reason) << cut;
    EXPECT_EQ(fromAhead.bytes.size(), cut == gzip.size() ? plain.size() : fromHere.bytes.size());
  }
}

}  // namespace
}  // namespace tabrix
