// gzip, read with zlib.
#include <zlib.h>

#include <limits>
#include <new>

#include "decompressors/stream_decompressor.h"

namespace tabrix {
namespace {

// zlib's inflate holds its 32 KiB window and about 7 KiB of state.
constexpr std::size_t kInflateMemory = (std::size_t{1} << 15) + (std::size_t{7} << 10);

class GzipDecompressor : public StreamDecompressor {
 public:
  explicit GzipDecompressor(std::unique_ptr<ByteReader> source)
      : StreamDecompressor(std::move(source)) {
    // 15 + 16: the largest window, and a gzip header and trailer.
    ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
  }
  ~GzipDecompressor() override {
    if (ready_) inflateEnd(&stream_);
  }
  GzipDecompressor(const GzipDecompressor&) = delete;
  GzipDecompressor& operator=(const GzipDecompressor&) = delete;
  bool ready() const { return ready_; }

 protected:
  Step decompress(const char*& input, std::size_t& inputLeft, char*& output,
                  std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    // After a member, zero bytes are padding (as a tape or a disk image
    // leaves them), which gzip accepts when nothing else follows.
    if (afterMember_ && inputLeft > 0) {
      padding_ = *input == '\0';
      afterMember_ = false;
    }
    if (padding_) {
      while (inputLeft > 0 && *input == '\0') {
        ++input;
        --inputLeft;
      }
      if (inputLeft > 0) {
        reason = "the zero bytes after its end are followed by bytes that are not gzip data";
        return Step::Error;
      }
      return inputEnds ? Step::StreamEnd : Step::Going;
    }
    constexpr std::size_t kMost = std::numeric_limits<uInt>::max();
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    stream_.avail_in = static_cast<uInt>(inputLeft < kMost ? inputLeft : kMost);
    stream_.next_out = reinterpret_cast<Bytef*>(output);
    stream_.avail_out = static_cast<uInt>(outputLeft < kMost ? outputLeft : kMost);
    const uInt inputGiven = stream_.avail_in;
    const uInt outputGiven = stream_.avail_out;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    input += inputGiven - stream_.avail_in;
    inputLeft -= inputGiven - stream_.avail_in;
    output += outputGiven - stream_.avail_out;
    outputLeft -= outputGiven - stream_.avail_out;
    if (result == Z_STREAM_END) return Step::StreamEnd;
    if (result == Z_OK) return Step::Going;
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
  bool restart() override {
    afterMember_ = true;
    return inflateReset(&stream_) == Z_OK;
  }
  std::size_t libraryMemory() const override { return kInflateMemory; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool afterMember_ = false;  // a member has ended and the next byte is not seen yet
  bool padding_ = false;      // only zero bytes since the last member
};

}  // namespace

std::unique_ptr<Decompressor> gzipDecompressor(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<GzipDecompressor>(std::move(source));
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace tabrix
