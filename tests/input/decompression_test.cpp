// The decompressors: the forms the standard tools write are read, a file
// that needs a larger dictionary or window than a decompressor is given is
// refused before that memory is taken, and the memory each holds is known.
#include "input/decompression.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/compress.h"
#include "support/memory_reader.h"
#include "support/run_program.h"

namespace tabrix {
namespace {

using testing::Compressor;
using testing::MemoryReader;
using testing::readAll;
using testing::ReadOut;

const std::string& text() {
  static const std::string aux =
      testing::readFile(std::string(TABRIX_TEST_DATA) + "/fixtures/closed_shell_propanal.aux");
  return aux;
}

ReadOut decompressed(ContentKind kind, std::string bytes) {
  const std::unique_ptr<Decompressor> decompressor =
      decompressorOf(kind, std::make_unique<MemoryReader>(std::move(bytes)));
  return readAll(*decompressor);
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct WindowCase {
  const char* name;
  ContentKind kind;
  std::uint64_t window;  // the dictionary (xz) or window (zstd) the file declares
  bool read;
};

class DecompressorWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DecompressorWindow, IsReadUpTo128MiBAndRefusedBeyond) {
  const WindowCase& c = GetParam();
  const std::string bytes = c.kind == ContentKind::Xz
                                ? testing::xzWithDictionary(text(), c.window)
                                : testing::zstdWithWindow(text(), std::countr_zero(c.window));
  const std::unique_ptr<Decompressor> decompressor =
      decompressorOf(c.kind, std::make_unique<MemoryReader>(bytes));
  const ReadOut out = readAll(*decompressor);
  if (c.read) {
    EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None) << out.failure.reason;
    EXPECT_EQ(out.bytes, text());
    // What the library holds for it (allocated, if not all touched), and
    // little more.
    EXPECT_GE(decompressor->memory(), c.window);
    EXPECT_LT(decompressor->memory(), c.window + 2 * kMiB);
  } else {
    EXPECT_EQ(out.failure.kind, ReadFailure::Kind::MemoryLimit);
    EXPECT_EQ(out.failure.reason, "128 MiB");
    EXPECT_EQ(out.bytes, "");
    EXPECT_LT(decompressor->memory(), 2 * kMiB);  // the window was never taken
  }
}

INSTANTIATE_TEST_SUITE_P(
    StandardPresetsAndBeyond, DecompressorWindow,
    ::testing::Values(WindowCase{"xz_6", ContentKind::Xz, 8 * kMiB, true},
                      WindowCase{"xz_9_and_9e", ContentKind::Xz, 64 * kMiB, true},
                      WindowCase{"xz_128MiB", ContentKind::Xz, 128 * kMiB, true},
                      WindowCase{"xz_192MiB", ContentKind::Xz, 192 * kMiB, false},
                      WindowCase{"xz_1GiB", ContentKind::Xz, 1024 * kMiB, false},
                      WindowCase{"zstd_19", ContentKind::Zstd, 8 * kMiB, true},
                      WindowCase{"zstd_ultra_22_and_long_27", ContentKind::Zstd, 128 * kMiB, true},
                      WindowCase{"zstd_long_28", ContentKind::Zstd, 256 * kMiB, false},
                      WindowCase{"zstd_long_30", ContentKind::Zstd, 1024 * kMiB, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecompressorMemory, GzipHoldsItsWindowAndBzip2ItsBlocks) {
  struct Case {
    ContentKind kind;
    std::string bytes;
    std::size_t atLeast;
    std::size_t below;
  };
  const Case cases[] = {
      // zlib's 32 KiB window and state, and the buffer of compressed bytes.
      {ContentKind::Gzip, testing::compress(Compressor::Gzip, text()), 32 << 10, 1 << 20},
      // Four bytes for each byte of a block of 900,000 (bzip2 -9).
      {ContentKind::Bzip2, testing::compress(Compressor::Bzip2, text()), 3'600'000, 4'500'000},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Decompressor> decompressor =
        decompressorOf(c.kind, std::make_unique<MemoryReader>(c.bytes));
    EXPECT_EQ(readAll(*decompressor).bytes, text());
    EXPECT_GE(decompressor->memory(), c.atLeast) << contentKindName(c.kind);
    EXPECT_LT(decompressor->memory(), c.below) << contentKindName(c.kind);
  }
}

TEST(GzipDecompressor, TakesZeroBytesAfterItsEndAsGzipDoes) {
  const std::string member = testing::compress(Compressor::Gzip, text());
  const std::string zeros(5000, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // what it gives
    ReadFailure::Kind failure;
  };
  const Case cases[] = {
      {"two members", member + member, text() + text(), ReadFailure::Kind::None},
      {"zero padding", member + zeros, text(), ReadFailure::Kind::None},
      {"one zero byte", member + member + std::string(1, '\0'), text() + text(),
       ReadFailure::Kind::None},
      // gzip calls what follows the zeros trailing garbage.
      {"zeros, then a member", member + zeros + member, text(), ReadFailure::Kind::Corrupt},
      {"zeros, then other bytes", member + zeros + "x", text(), ReadFailure::Kind::Corrupt},
      {"other bytes", member + "x", text(), ReadFailure::Kind::Corrupt},
  };
  for (const Case& c : cases) {
    const ReadOut out = decompressed(ContentKind::Gzip, c.bytes);
    EXPECT_EQ(out.bytes, c.text) << c.name;
    EXPECT_EQ(out.failure.kind, c.failure) << c.name << ": " << out.failure.reason;
  }
  EXPECT_EQ(decompressed(ContentKind::Gzip, member + "x").failure.reason,
            "the bytes after its last member are not gzip data");
}

// A member whose header has the optional fields gzip and other tools
// write: extra bytes, the original name, a comment and the header's own
// CRC (its low 16 bits), with the flags of those given.
std::string memberWithHeaderFields(bool headerCrc) {
  std::string member = testing::compress(Compressor::Gzip, text());
  member[3] = static_cast<char>(0x04 | 0x08 | 0x10 | (headerCrc ? 0x02 : 0));
  std::string fields = std::string("\x04\x00" "ab\x01\x00", 6) + std::string("run.aux\0", 8) +
                       std::string("made by a test\0", 15);
  if (headerCrc) {
    const std::string header = member.substr(0, 10) + fields;
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())));
    fields += static_cast<char>(crc & 0xff);
    fields += static_cast<char>((crc >> 8) & 0xff);
  }
  member.insert(10, fields);
  return member;
}

// However a pipe cuts the header, its fields are read and passed over, and
// a header that is not right fails as gzip fails it.
TEST(GzipDecompressor, ReadsAHeaderWithItsOptionalFieldsCutAnywhere) {
  for (const bool headerCrc : {false, true}) {
    const std::string member = memberWithHeaderFields(headerCrc);
    for (std::size_t cut = 1; cut < 60; ++cut) {
      const std::unique_ptr<Decompressor> decompressor =
          decompressorOf(ContentKind::Gzip, std::make_unique<MemoryReader>(member + member, cut));
      const ReadOut out = readAll(*decompressor);
      EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None) << cut << ": " << out.failure.reason;
      EXPECT_TRUE(out.bytes == text() + text()) << cut;
    }
  }
  const std::string good = memberWithHeaderFields(true);
  const auto changed = [&](std::size_t at, char to) {
    std::string bytes = good;
    bytes[at] = to;
    return bytes;
  };
  for (const std::string& bad : {changed(1, 'x'), changed(2, 7), changed(3, static_cast<char>(0x20 | 0x1e)),
                                 changed(10 + 29, static_cast<char>(good[39] ^ 1)), good.substr(0, 20)}) {
    EXPECT_EQ(decompressed(ContentKind::Gzip, bad).failure.kind, ReadFailure::Kind::Corrupt);
  }
}
TEST(ZstdDecompressor, ReadsWhatPzstdWrites) {
  const ReadOut out = decompressed(ContentKind::Zstd, testing::pzstd(text(), 4096));
  EXPECT_EQ(out.failure.kind, ReadFailure::Kind::None) << out.failure.reason;
  EXPECT_EQ(out.bytes, text());
}

}  // namespace
}  // namespace tabrix
