// gzip, read with zlib (where the build has no ISA-L).
#include <zlib.h>

#include <limits>
#include <new>

#include "decompressors/gzip_members.h"

namespace tabrix {
namespace {

// zlib's inflate holds its 32 KiB window and about 7 KiB of state.
constexpr std::size_t kInflateMemory = (std::size_t{1} << 15) + (std::size_t{7} << 10);

class GzipDecompressor : public GzipMembers {
 public:
  explicit GzipDecompressor(std::unique_ptr<ByteReader> source)
      : GzipMembers(std::move(source)) {
    // 15 + 16: the largest window, and a gzip header and trailer.
    ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
  }
  // A stream whose setup failed has nothing for inflateEnd to free.
  ~GzipDecompressor() override {
    if (ready_) inflateEnd(&stream_);
  }
  // zlib's internal state points back to its z_stream, so a copied one would not work.
  GzipDecompressor(const GzipDecompressor&) = delete;
  GzipDecompressor& operator=(const GzipDecompressor&) = delete;
  bool ready() const { return ready_; }

 protected:
  Step inflateMember(const char*& input, std::size_t& inputLeft, char*& output,
                     std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    // zlib counts in uInt, usually 32 bits: with room for 5 GiB, one call is offered 4294967295
    // bytes and the other 1073741825 wait for a later call.
    constexpr std::size_t kMost = std::numeric_limits<uInt>::max();
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    stream_.avail_in = static_cast<uInt>(inputLeft < kMost ? inputLeft : kMost);
    stream_.next_out = reinterpret_cast<Bytef*>(output);
    stream_.avail_out = static_cast<uInt>(outputLeft < kMost ? outputLeft : kMost);
    const uInt inputGiven = stream_.avail_in;
    const uInt outputGiven = stream_.avail_out;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    // What zlib left unused is subtracted from what it was given: 1000 offered and 200 left moves
    // input on by 800. This comes before the result is looked at, so after a member's end input
    // stands at the first byte behind it.
    input += inputGiven - stream_.avail_in;
    inputLeft -= inputGiven - stream_.avail_in;
    output += outputGiven - stream_.avail_out;
    outputLeft -= outputGiven - stream_.avail_out;
    if (result == Z_STREAM_END) return Step::StreamEnd;
    if (result == Z_OK) return Step::Going;
    // Not fatal in zlib: it could make no progress with the input and room given.
    if (result == Z_BUF_ERROR) {
      if (inputEnds && inputLeft == 0) {
        reason = "the compressed data is cut off";
        return Step::Error;
      }
      return Step::Going;  // more input, or room, is wanted
    }
    if (result == Z_MEM_ERROR) return Step::OutOfMemory;
    reason = stream_.msg != nullptr ? stream_.msg : "the compressed data is corrupt";
    return Step::Error;
  }
  // Keeps the allocated state and the window setting, so a file of many members is set up once.
  bool nextMember() override { return inflateReset(&stream_) == Z_OK; }
  std::size_t libraryMemory() const override { return kInflateMemory; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<Decompressor> gzipDecompressor(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<GzipDecompressor>(std::move(source));
  // The constructor only records a failed setup; here it becomes an exception, before a caller can
  // read.
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace tabrix
