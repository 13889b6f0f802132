// gzip, read with ISA-L's inflate, which decodes about three times as fast
// as zlib's on the same core.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstdint>

#include <limits>
#include <memory>
#include <new>

#include "decompressors/gzip_members.h"

namespace tabrix {
namespace {

// A member's header, read here as its bytes come, however they are cut:
// ISA-L is handed the deflate data after it (and checks the trailer). Its
// optional fields (extra bytes, a name, a comment) are passed over without
// being held, and its own CRC, when it has one, is checked.
class GzipHeader {
 public:
  enum class Taken { More, Whole, Bad };
  // Takes header bytes from the input, moving it on; reason tells what is
  // wrong with a bad header.
  Taken take(const char*& input, std::size_t& left, std::string& reason) {
    while (left > 0 && part_ != Part::Whole) {
      const auto byte = static_cast<std::uint8_t>(*input);
      // Only a header that holds its CRC needs its bytes' (a name may be
      // long); its flags come in its fourth byte.
      if (part_ == Part::Fixed || (part_ != Part::HeaderCrc && (flags_ & kHeaderCrc) != 0)) {
        crc_ = crc32_gzip_refl(crc_, &byte, 1);
      }
      ++input;
      --left;
      if (!takeByte(byte, reason)) return Taken::Bad;
    }
    return part_ == Part::Whole ? Taken::Whole : Taken::More;
  }
  void reset() { *this = GzipHeader(); }

 private:
  enum class Part { Fixed, ExtraLength, Extra, Name, Comment, HeaderCrc, Whole };
  static constexpr std::uint8_t kHeaderCrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10;

  bool takeByte(std::uint8_t byte, std::string& reason) {
    switch (part_) {
      case Part::Fixed:
        if ((count_ == 0 && byte != 0x1f) || (count_ == 1 && byte != 0x8b)) {
          reason = "incorrect header check";
          return false;
        }
        if (count_ == 2 && byte != 8) {
          reason = "unknown compression method";
          return false;
        }
        if (count_ == 3) {
          if ((byte & 0xe0) != 0) {
            reason = "unknown header flags set";
            return false;
          }
          flags_ = byte;
        }
        if (++count_ == 10) nextPart(Part::ExtraLength);
        return true;
      case Part::ExtraLength:
        extraLeft_ |= std::uint32_t{byte} << (8 * count_);
        if (++count_ == 2) nextPart(extraLeft_ > 0 ? Part::Extra : Part::Name);
        return true;
      case Part::Extra:
        if (--extraLeft_ == 0) nextPart(Part::Name);
        return true;
      case Part::Name:
        if (byte == 0) nextPart(Part::Comment);
        return true;
      case Part::Comment:
        if (byte == 0) nextPart(Part::HeaderCrc);
        return true;
      case Part::HeaderCrc:
        storedCrc_ |= std::uint32_t{byte} << (8 * count_);
        if (++count_ == 2) {
          if (storedCrc_ != (headerCrc_ & 0xffffu)) {
            reason = "header crc mismatch";
            return false;
          }
          part_ = Part::Whole;
        }
        return true;
      case Part::Whole:
        break;
    }
    return true;
  }
  // Moves on to the part after the one ended, passing over those the
  // flags leave out.
  void nextPart(Part part) {
    count_ = 0;
    if (part == Part::ExtraLength && (flags_ & kExtra) == 0) part = Part::Name;
    if (part == Part::Name && (flags_ & kName) == 0) part = Part::Comment;
    if (part == Part::Comment && (flags_ & kComment) == 0) part = Part::HeaderCrc;
    if (part == Part::HeaderCrc) {
      headerCrc_ = crc_;
      if ((flags_ & kHeaderCrc) == 0) part = Part::Whole;
    }
    part_ = part;
  }

  Part part_ = Part::Fixed;
  std::uint32_t count_ = 0;       // bytes taken of the part
  std::uint8_t flags_ = 0;
  std::uint32_t extraLeft_ = 0;   // bytes of the extra field not passed yet
  std::uint32_t crc_ = 0;         // of the header's bytes so far
  std::uint32_t headerCrc_ = 0;   // of the header's bytes before its own CRC
  std::uint32_t storedCrc_ = 0;
};

class GzipDecompressor : public GzipMembers {
 public:
  explicit GzipDecompressor(std::unique_ptr<ByteReader> source)
      // Left as it comes: the state is set up by isal_inflate_init, and
      // clearing its 80 kB would cost a small file more than inflating it.
      : GzipMembers(std::move(source)), state_(new inflate_state) {
    begin();
  }

 protected:
  Step inflateMember(const char*& input, std::size_t& inputLeft, char*& output,
                     std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    if (!headerWhole_) {
      switch (header_.take(input, inputLeft, reason)) {
        case GzipHeader::Taken::Bad:
          return Step::Error;
        case GzipHeader::Taken::More:
          if (inputEnds && inputLeft == 0) {
            reason = "the compressed data is cut off";
            return Step::Error;
          }
          return Step::Going;
        case GzipHeader::Taken::Whole:
          headerWhole_ = true;
          break;
      }
    }
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
    inflate_state& state = *state_;
    state.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input));
    state.avail_in = static_cast<std::uint32_t>(inputLeft < kMost ? inputLeft : kMost);
    state.next_out = reinterpret_cast<std::uint8_t*>(output);
    state.avail_out = static_cast<std::uint32_t>(outputLeft < kMost ? outputLeft : kMost);
    const std::uint32_t inputGiven = state.avail_in;
    const std::uint32_t outputGiven = state.avail_out;
    const int result = isal_inflate(&state);
    input += inputGiven - state.avail_in;
    inputLeft -= inputGiven - state.avail_in;
    output += outputGiven - state.avail_out;
    outputLeft -= outputGiven - state.avail_out;
    switch (result) {
      case ISAL_DECOMP_OK:
      case ISAL_END_INPUT:
      case ISAL_OUT_OVERFLOW:
        break;
      case ISAL_INCORRECT_CHECKSUM:
        reason = "incorrect data check";
        return Step::Error;
      default:
        reason = "invalid compressed data";
        return Step::Error;
    }
    if (state.block_state == ISAL_BLOCK_FINISH) return Step::StreamEnd;
    // Input wanted: at its end, the member is cut off.
    if (inputEnds && inputLeft == 0 && state.avail_in == 0 && outputLeft > 0) {
      reason = "the compressed data is cut off";
      return Step::Error;
    }
    return Step::Going;
  }
  bool nextMember() override {
    begin();
    return true;
  }
  // The state holds the 32 KiB window twice over, its tables and buffers.
  std::size_t libraryMemory() const override { return sizeof(inflate_state); }

 private:
  void begin() {
    header_.reset();
    headerWhole_ = false;
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP_NO_HDR_VER;  // the deflate data, then its CRC and length checked
  }

  std::unique_ptr<inflate_state> state_;
  GzipHeader header_;
  bool headerWhole_ = false;
};

}  // namespace

std::unique_ptr<Decompressor> gzipDecompressor(std::unique_ptr<ByteReader> source) {
  return std::make_unique<GzipDecompressor>(std::move(source));
}

}  // namespace tabrix
