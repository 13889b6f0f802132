// The blocks of a bzip2 stream found and decoded alone, for decoding them
// on threads: each begins at a 48-bit magic at any bit of its bytes.
#include "decompressors/bzip2_blocks.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

namespace tabrix {
namespace {

constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kEndMagic = 0x177245385090;
constexpr std::uint64_t kMagicMask = (std::uint64_t{1} << 48) - 1;
constexpr int kMagicBits = 48;
constexpr int kCrcBits = 32;

// The bits of bytes from bit on (the first byte's high bit first), count
// of them, at most 57.
std::uint64_t bitsAt(std::string_view bytes, std::uint64_t bit, int count) {
  std::uint64_t word = 0;
  const std::size_t first = bit / 8;
  for (std::size_t i = 0; i < 8; ++i) {
    word <<= 8;
    if (first + i < bytes.size()) word |= static_cast<unsigned char>(bytes[first + i]);
  }
  return (word << (bit % 8)) >> (64 - count);
}

// For each byte, the shifts (0 to 7) at which a magic beginning in the
// byte two before it holds it: block magics in the low eight bits, end
// magics in the high eight.
constexpr std::array<std::uint16_t, 256> kMagicBytes = [] {
  std::array<std::uint16_t, 256> table{};
  for (int shift = 0; shift < 8; ++shift) {
    table[(kBlockMagic >> (24 + shift)) & 0xFF] |= static_cast<std::uint16_t>(1u << shift);
    table[(kEndMagic >> (24 + shift)) & 0xFF] |= static_cast<std::uint16_t>(1u << (8 + shift));
  }
  return table;
}();

struct Magic {
  std::uint64_t bit = 0;  // where it begins; UINT64_MAX when none is found
  bool end = false;       // the end of a stream, else a block
};

// The first magic beginning at bit from or after; none when the bytes end
// before one (the last six bytes are not looked at).
Magic findMagic(std::string_view bytes, std::uint64_t from) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = from / 8; i + 7 <= bytes.size(); ++i) {
    const std::uint16_t shifts = kMagicBytes[data[i + 2]];
    if (shifts == 0) continue;
    std::uint64_t window = 0;
    for (std::size_t k = 0; k < 7; ++k) window = (window << 8) | data[i + k];
    for (unsigned shift = 0; shift < 8; ++shift) {
      const std::uint64_t bit = 8 * std::uint64_t{i} + shift;
      if (bit < from) continue;
      const std::uint64_t bits = (window >> (8 - shift)) & kMagicMask;
      if ((shifts & (1u << shift)) != 0 && bits == kBlockMagic) return {bit, false};
      if ((shifts & (1u << (8 + shift))) != 0 && bits == kEndMagic) return {bit, true};
    }
  }
  return {UINT64_MAX, false};
}

bool isStreamHeader(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 3) == "BZh" && bytes[3] >= '1' && bytes[3] <= '9';
}

// A unit's input: a block, the bits of bytes from firstBit on (bitCount of
// them) after a head, or the end of a stream with its CRC.
constexpr char kBlockTag = 'B';
constexpr char kEndTag = 'E';
struct BlockHead {
  char tag;
  char digit;
  std::uint8_t firstBit;
  std::uint64_t bitCount;
};
constexpr std::size_t kHeadBytes = 11;

void writeHead(char* out, const BlockHead& head) {
  out[0] = head.tag;
  out[1] = head.digit;
  out[2] = static_cast<char>(head.firstBit);
  for (int i = 0; i < 8; ++i) out[3 + i] = static_cast<char>(head.bitCount >> (8 * i));
}

BlockHead readHead(std::string_view unit) {
  BlockHead head{unit[0], unit[1], static_cast<std::uint8_t>(unit[2]), 0};
  for (int i = 0; i < 8; ++i) {
    head.bitCount |= std::uint64_t{static_cast<unsigned char>(unit[3 + i])} << (8 * i);
  }
  return head;
}

// Bits written one after the other, the high bit of each byte first.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void put(std::uint64_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (used_ == 0) out_.push_back('\0');
      if (((bits >> i) & 1) != 0) out_.back() = static_cast<char>(out_.back() | (0x80 >> used_));
      used_ = (used_ + 1) % 8;
    }
  }
  // count bits of bytes from bit on, the writer at a byte's start.
  void copy(std::string_view bytes, std::uint64_t bit, std::uint64_t count) {
    const std::size_t first = bit / 8;
    const unsigned shift = bit % 8;
    const std::size_t whole = count / 8;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + first;
    const std::size_t at = out_.size();
    out_.resize(at + whole);
    char* to = out_.data() + at;
    if (shift == 0) {
      std::memcpy(to, data, whole);
    } else {
      for (std::size_t i = 0; i < whole; ++i) {
        to[i] = static_cast<char>((data[i] << shift) | (data[i + 1] >> (8 - shift)));
      }
    }
    const int rest = static_cast<int>(count % 8);
    if (rest > 0) put(bitsAt(bytes, bit + 8 * whole, rest), rest);
  }

 private:
  std::string& out_;
  int used_ = 0;
};

// A block of bytes as a stream of its own: the stream's head, the block,
// and the stream's end with its CRC, which for one block is the block's.
std::string blockStream(std::string_view bytes, std::uint64_t firstBit, std::uint64_t bitCount,
                        char digit) {
  std::string stream = {'B', 'Z', 'h', digit};
  stream.reserve(4 + bitCount / 8 + 12);
  BitWriter writer(stream);
  writer.copy(bytes, firstBit, bitCount);
  writer.put(kEndMagic, kMagicBits);
  writer.put(bitsAt(bytes, firstBit + kMagicBits, kCrcBits), kCrcBits);
  return stream;
}

// The CRC of the block a unit holds.
std::uint32_t blockCrc(std::string_view unit) {
  const BlockHead head = readHead(unit);
  return static_cast<std::uint32_t>(
      bitsAt(unit.substr(kHeadBytes), head.firstBit + kMagicBits, kCrcBits));
}

// A compressed block holds at most 900,000 bytes of the text run-length
// coded, in Huffman codes of at most 20 bits, and its tables.
constexpr std::size_t kLongestBlock = std::size_t{3} << 20;

class Bzip2Blocks : public UnitCodec {
 public:
  Found find(std::string_view bytes, std::size_t largest, bool ended) const override {
    const std::size_t longest = std::min(largest, kLongestBlock);
    if (atStreamStart_) {
      if (bytes.size() < 4 && !ended) return {Found::Kind::More};
      if (!isStreamHeader(bytes)) {
        return {Found::Kind::Error, 0,
                bytes.size() < 4 ? "the compressed data is cut off" : "the compressed data is corrupt"};
      }
      return {Found::Kind::Skip, 4};
    }
    if (8 * bytes.size() < phase_ + kMagicBits + kCrcBits) {
      if (!ended) return {Found::Kind::More};
      return {Found::Kind::Error, 0, "the compressed data is cut off"};
    }
    const std::uint64_t magic = bitsAt(bytes, phase_, kMagicBits);
    if (magic == kEndMagic) {
      return {Found::Kind::Unit, (phase_ + kMagicBits + kCrcBits + 7) / 8};
    }
    if (magic != kBlockMagic) return {Found::Kind::Error, 0, "the compressed data is corrupt"};
    // The block ends where the next block begins, or the stream's end: an
    // end whose stream is not followed by another or by the end of the
    // file is taken to be bits of the block that look like one.
    // At the end of the file, the first such end is the stream's after all,
    // and what follows it is not bzip2 data.
    std::uint64_t endSeen = UINT64_MAX;
    for (std::uint64_t from = phase_ + kMagicBits + kCrcBits;;) {
      Magic next = findMagic(bytes, from);
      if (next.bit == UINT64_MAX && ended && endSeen != UINT64_MAX) next = {endSeen, true};
      if (next.bit == UINT64_MAX) {
        if (bytes.size() >= longest) return {Found::Kind::Error, 0, "the compressed data is corrupt"};
        if (!ended) return {Found::Kind::More};
        return {Found::Kind::Error, 0, "the compressed data is cut off"};
      }
      if (next.end && next.bit != endSeen) {
        const std::size_t streamEnd = (next.bit + kMagicBits + kCrcBits + 7) / 8;
        if (bytes.size() < streamEnd + 4 && !ended) return {Found::Kind::More};
        if (bytes.size() < streamEnd ||
            (bytes.size() != streamEnd && !isStreamHeader(bytes.substr(streamEnd)))) {
          endSeen = std::min(endSeen, next.bit);
          from = next.bit + 1;
          continue;
        }
      }
      Found found{Found::Kind::Unit, static_cast<std::size_t>(next.bit / 8)};
      found.endBits = static_cast<unsigned>(next.bit % 8);
      return found;
    }
  }

  void take(std::string_view bytes, const Found& found, MappedBytes* input) override {
    if (input == nullptr) {
      digit_ = bytes[3];
      atStreamStart_ = false;
      phase_ = 0;
      return;
    }
    const std::uint64_t endBit = 8 * std::uint64_t{found.length} + found.endBits;
    if (bitsAt(bytes, phase_, kMagicBits) == kEndMagic) {
      input->resize(kHeadBytes + 4);
      writeHead(input->data(), {kEndTag, digit_, 0, 0});
      const auto crc = static_cast<std::uint32_t>(bitsAt(bytes, phase_ + kMagicBits, kCrcBits));
      for (int i = 0; i < 4; ++i) input->data()[kHeadBytes + i] = static_cast<char>(crc >> (8 * i));
      atStreamStart_ = true;
      phase_ = 0;
      return;
    }
    const std::size_t length = found.length + (found.endBits > 0 ? 1 : 0);
    input->resize(kHeadBytes + length);
    writeHead(input->data(), {kBlockTag, digit_, static_cast<std::uint8_t>(phase_), endBit - phase_});
    std::memcpy(input->data() + kHeadBytes, bytes.data(), length);
    phase_ = found.endBits;
  }

  Decoded decode(unsigned /*worker*/, std::string_view unit, std::size_t largest, MappedBytes& output,
                 ReadFailure& failure) override {
    output.resize(0);
    if (unit[0] == kEndTag) return Decoded::Done;
    const std::string stream = bzip2UnitStream(unit);
    largest = std::min<std::size_t>(largest, UINT32_MAX);
    for (const std::size_t room : {firstRoom(likelyOutput(unit), largest), largest}) {
      output.resize(0);
      output.reserve(room);
      bz_stream bz{};
      if (const int started = BZ2_bzDecompressInit(&bz, 0, 0); started != BZ_OK) {
        if (started == BZ_MEM_ERROR) throw std::bad_alloc();
        failure = {ReadFailure::Kind::Corrupt, 0, "the compressed data is corrupt"};
        return Decoded::Failed;
      }
      bz.next_in = const_cast<char*>(stream.data());
      bz.avail_in = static_cast<unsigned>(stream.size());
      bz.next_out = output.data();
      bz.avail_out = static_cast<unsigned>(room);
      const int result = BZ2_bzDecompress(&bz);
      const std::size_t produced = room - bz.avail_out;
      const bool full = bz.avail_out == 0;
      BZ2_bzDecompressEnd(&bz);
      if (result == BZ_MEM_ERROR) throw std::bad_alloc();
      if (result == BZ_STREAM_END) {
        output.resize(produced);
        lastOutput_.store(produced, std::memory_order_relaxed);
        return Decoded::Done;
      }
      if (result != BZ_OK || !full) break;
      if (room == largest) return Decoded::NotAlone;
    }
    failure = {ReadFailure::Kind::Corrupt, 0, "the compressed data is corrupt"};
    return Decoded::Failed;
  }

  // The block's size, or what the block before gave when more: runs of
  // a byte are held short in a block and give more.
  std::size_t likelyOutput(std::string_view unit) const override {
    return std::max(100000 * static_cast<std::size_t>(unit[1] - '0'),
                    lastOutput_.load(std::memory_order_relaxed));
  }
  // The library's state for the largest blocks, and the block as a stream.
  std::size_t threadMemory() const override {
    return kBzip2StateMemory + 9 * kBzip2MemoryPerBlockDigit;
  }

  std::string asStream(std::string_view unit) const override { return bzip2UnitStream(unit); }

  // A block decodes some twenty times slower than its text converts: the
  // reading thread keeps up with the decoding threads, and the run's other
  // threads convert the chunks meanwhile (converted on the decoding
  // threads, 1 GiB took 1.04 times as long).
  bool convertsWhereDecoded() const override { return false; }

  bool endsWhole() const override { return atStreamStart_; }

  std::optional<MappedBytes> join(std::string_view first, std::string_view second) const override {
    return joinBzip2Blocks(first, second, kLongestBlock);
  }

  // The CRC of a stream is its blocks' CRCs, each in turn rotated in.
  bool follows(std::string_view unit, ReadFailure& failure) override {
    if (unit[0] == kBlockTag) {
      combined_ = ((combined_ << 1) | (combined_ >> 31)) ^ blockCrc(unit);
      return true;
    }
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) {
      stored |= std::uint32_t{static_cast<unsigned char>(unit[kHeadBytes + i])} << (8 * i);
    }
    const bool same = stored == combined_;
    combined_ = 0;
    if (!same) failure = {ReadFailure::Kind::Corrupt, 0, "the compressed data is corrupt"};
    return same;
  }

 private:
  // Of the cut, on the reading thread.
  bool atStreamStart_ = true;
  unsigned phase_ = 0;  // the bit of the first byte at which the next unit begins
  char digit_ = '9';
  // Of the units given, in their order.
  std::uint32_t combined_ = 0;
  std::atomic<std::size_t> lastOutput_{0};  // of the last block decoded
};

}  // namespace

std::optional<MappedBytes> joinBzip2Blocks(std::string_view first, std::string_view second,
                                           std::size_t longest) {
  if (first.size() <= kHeadBytes || second.size() <= kHeadBytes || first[0] != kBlockTag ||
      second[0] != kBlockTag || first.size() + second.size() > longest) {
    return std::nullopt;
  }
  // The second block begins in the byte where the first ends: that byte is
  // the second's first.
  const BlockHead head = readHead(first);
  const BlockHead next = readHead(second);
  const std::size_t firstBytes = (head.firstBit + head.bitCount) / 8;
  MappedBytes joined;
  joined.resize(kHeadBytes + firstBytes + second.size() - kHeadBytes);
  writeHead(joined.data(), {kBlockTag, head.digit, head.firstBit, head.bitCount + next.bitCount});
  std::memcpy(joined.data() + kHeadBytes, first.data() + kHeadBytes, firstBytes);
  std::memcpy(joined.data() + kHeadBytes + firstBytes, second.data() + kHeadBytes,
              second.size() - kHeadBytes);
  return joined;
}

std::string bzip2UnitStream(std::string_view unit) {
  const BlockHead head = readHead(unit);
  if (head.tag == kEndTag) return {};
  return blockStream(unit.substr(kHeadBytes), head.firstBit, head.bitCount, head.digit);
}

MappedBytes bzip2BlockUnit(std::string_view bytes, std::uint64_t firstBit, std::uint64_t bitCount,
                      char digit) {
  const std::size_t length = (firstBit + bitCount + 7) / 8;
  MappedBytes unit;
  unit.resize(kHeadBytes + length);
  writeHead(unit.data(), {kBlockTag, digit, static_cast<std::uint8_t>(firstBit), bitCount});
  std::memcpy(unit.data() + kHeadBytes, bytes.data(), length);
  return unit;
}

std::unique_ptr<UnitCodec> bzip2Blocks() { return std::make_unique<Bzip2Blocks>(); }

}  // namespace tabrix
