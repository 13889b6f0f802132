// zstd, read with libzstd.
#include <zstd.h>
#include <zstd_errors.h>

#include <bit>

#include <new>

#include "decompressors/stream_decompressor.h"

namespace tabrix {
namespace {

class ZstdDecompressor : public StreamDecompressor {
 public:
  explicit ZstdDecompressor(std::unique_ptr<ByteReader> source)
      : StreamDecompressor(std::move(source)), stream_(ZSTD_createDStream()) {
    // A frame whose window is larger is refused before its window is taken.
    if (stream_ != nullptr &&
        ZSTD_isError(ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax,
                                            std::countr_zero(kLargestWindow)))) {
      ZSTD_freeDStream(stream_);
      stream_ = nullptr;
    }
  }
  ~ZstdDecompressor() override { ZSTD_freeDStream(stream_); }
  ZstdDecompressor(const ZstdDecompressor&) = delete;
  ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;
  bool ready() const { return stream_ != nullptr; }

 protected:
  Step decompress(const char*& input, std::size_t& inputLeft, char*& output,
                  std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    ZSTD_inBuffer in{input, inputLeft, 0};
    ZSTD_outBuffer out{output, outputLeft, 0};
    const std::size_t result = ZSTD_decompressStream(stream_, &out, &in);
    input += in.pos;
    inputLeft -= in.pos;
    output += out.pos;
    outputLeft -= out.pos;
    if (ZSTD_isError(result)) {
      if (ZSTD_getErrorCode(result) == ZSTD_error_frameParameter_windowTooLarge) {
        return Step::MemoryLimit;
      }
      if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation) return Step::OutOfMemory;
      reason = ZSTD_getErrorName(result);
      return Step::Error;
    }
    // 0: a frame is complete; the next call starts the next frame.
    if (result == 0) return Step::StreamEnd;
    if (inputEnds && inputLeft == 0 && in.pos == 0 && out.pos == 0) {
      reason = "the compressed data is cut off";
      return Step::Error;
    }
    return Step::Going;
  }
  bool restart() override { return true; }
  std::size_t libraryMemory() const override { return ZSTD_sizeof_DStream(stream_); }

 private:
  ZSTD_DStream* stream_;
};

}  // namespace

std::unique_ptr<Decompressor> zstdDecompressor(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<ZstdDecompressor>(std::move(source));
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace tabrix
