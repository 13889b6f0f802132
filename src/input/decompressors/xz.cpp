// xz, read with liblzma.
#include <lzma.h>

#include <cstdint>
#include <new>

#include "decompressors/stream_decompressor.h"

namespace tabrix {
namespace {

// A dictionary of kLargestWindow and the decoder's own state (some 64 KiB)
// fit in this.
constexpr std::uint64_t kMemoryLimit = kLargestWindow + (std::size_t{1} << 20);

class XzDecompressor : public StreamDecompressor {
 public:
  explicit XzDecompressor(std::unique_ptr<ByteReader> source)
      : StreamDecompressor(std::move(source)) {
    // Concatenated streams, as parallel xz writes them, decode as one.
    ready_ = lzma_stream_decoder(&stream_, kMemoryLimit, LZMA_CONCATENATED) == LZMA_OK;
  }
  ~XzDecompressor() override { lzma_end(&stream_); }
  XzDecompressor(const XzDecompressor&) = delete;
  XzDecompressor& operator=(const XzDecompressor&) = delete;
  bool ready() const { return ready_; }

 protected:
  Step decompress(const char*& input, std::size_t& inputLeft, char*& output,
                  std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    stream_.next_in = reinterpret_cast<const std::uint8_t*>(input);
    stream_.avail_in = inputLeft;
    stream_.next_out = reinterpret_cast<std::uint8_t*>(output);
    stream_.avail_out = outputLeft;
    const lzma_ret result = lzma_code(&stream_, inputEnds ? LZMA_FINISH : LZMA_RUN);
    input += inputLeft - stream_.avail_in;
    inputLeft = stream_.avail_in;
    output += outputLeft - stream_.avail_out;
    outputLeft = stream_.avail_out;
    switch (result) {
      case LZMA_OK:
        return Step::Going;
      case LZMA_STREAM_END:
        return Step::StreamEnd;
      case LZMA_BUF_ERROR:
        reason = "the compressed data is cut off";
        return Step::Error;
      case LZMA_MEMLIMIT_ERROR:
        // Ended, so that it holds nothing (and liblzma no longer counts the
        // memory it would have needed).
        lzma_end(&stream_);
        return Step::MemoryLimit;
      case LZMA_MEM_ERROR:
        return Step::OutOfMemory;
      case LZMA_FORMAT_ERROR:
      case LZMA_OPTIONS_ERROR:
        reason = "it is not in a form this build reads";
        return Step::Error;
      default:
        reason = "the compressed data is corrupt";
        return Step::Error;
    }
  }
  // The decoder reads concatenated streams itself: a stream end is the end.
  bool restart() override { return false; }
  std::size_t libraryMemory() const override {
    return static_cast<std::size_t>(lzma_memusage(&stream_));
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<Decompressor> xzDecompressor(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<XzDecompressor>(std::move(source));
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace tabrix
