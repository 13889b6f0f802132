// gzip, read with ISA-L's inflate, which decodes about three times as fast
// as zlib's on the same core.
#include <isa-l/igzip_lib.h>

#include <limits>
#include <memory>
#include <new>

#include "decompressors/gzip_members.h"

namespace tabrix {
namespace {

class GzipDecompressor : public GzipMembers {
 public:
  explicit GzipDecompressor(std::unique_ptr<ByteReader> source)
      : GzipMembers(std::move(source)), state_(std::make_unique<inflate_state>()) {
    begin();
  }

 protected:
  Step inflateMember(const char*& input, std::size_t& inputLeft, char*& output,
                     std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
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
      case ISAL_INVALID_WRAPPER:
      case ISAL_UNSUPPORTED_METHOD:
        reason = "incorrect header check";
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
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP;  // the header parsed, the CRC and length checked
  }

  std::unique_ptr<inflate_state> state_;
};

}  // namespace

std::unique_ptr<Decompressor> gzipDecompressor(std::unique_ptr<ByteReader> source) {
  return std::make_unique<GzipDecompressor>(std::move(source));
}

}  // namespace tabrix
