// zstd, read with libzstd.
#include <zstd.h>

#include <new>

#include "input/decompression.h"
#include "decompressors/stream_decompressor.h"

namespace tabrix {
namespace {

class ZstdDecompressor : public StreamDecompressor {
 public:
  explicit ZstdDecompressor(std::unique_ptr<ByteReader> source)
      : StreamDecompressor(std::move(source)), stream_(ZSTD_createDStream()) {}
  ~ZstdDecompressor() override { ZSTD_freeDStream(stream_); }
  ZstdDecompressor(const ZstdDecompressor&) = delete;
  ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;
  bool ready() const { return stream_ != nullptr; }

 protected:
  Step decompress(const char*& input, std::size_t& inputLeft, char*& output,
                  std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    // Both positions start at 0 and come back as the bytes used and written. With 100 bytes left
    // and 60 used, input moves on by 60 and inputLeft becomes 40. This happens before the error
    // check, so the caller's pointers are current in each outcome.
    ZSTD_inBuffer in{input, inputLeft, 0};
    ZSTD_outBuffer out{output, outputLeft, 0};
    const std::size_t result = ZSTD_decompressStream(stream_, &out, &in);
    input += in.pos;
    inputLeft -= in.pos;
    output += out.pos;
    outputLeft -= out.pos;
    if (ZSTD_isError(result)) {
      reason = ZSTD_getErrorName(result);
      return Step::Error;
    }
    // 0: a frame is complete; the next call starts the next frame.
    if (result == 0) return Step::StreamEnd;
    // The frame is unfinished here. Once the source has ended, a call that neither takes nor gives
    // a byte can never finish it; while output still comes, decoding goes on.
    if (inputEnds && inputLeft == 0 && in.pos == 0 && out.pos == 0) {
      reason = "the compressed data is cut off";
      return Step::Error;
    }
    return Step::Going;
  }
  // Nothing to reset: after a finished frame, libzstd starts the next one on the same stream.
  bool restart() override { return true; }

 private:
  ZSTD_DStream* stream_;
};

}  // namespace

std::unique_ptr<ByteReader> zstdDecompressor(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<ZstdDecompressor>(std::move(source));
  // The constructor lets a failed allocation through as a null stream, so it is caught here before
  // any read.
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace tabrix
