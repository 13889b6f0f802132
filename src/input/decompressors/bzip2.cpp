// bzip2, read with libbz2.
#include <bzlib.h>

#include <limits>
#include <new>

#include "decompressors/bzip2_blocks.h"
#include "decompressors/parallel_units.h"
#include "decompressors/stream_decompressor.h"

namespace tabrix {
namespace {

// The memory from which blocks are decoded on threads: room for a few
// blocks on each thread, whose state takes some 4 MiB.
constexpr std::size_t kBlocksOnThreadsFrom = std::size_t{32} << 20;

class Bzip2Decompressor : public StreamDecompressor {
 public:
  explicit Bzip2Decompressor(std::unique_ptr<ByteReader> source)
      : StreamDecompressor(std::move(source)) {
    ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
  }
  ~Bzip2Decompressor() override {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
  }
  Bzip2Decompressor(const Bzip2Decompressor&) = delete;
  Bzip2Decompressor& operator=(const Bzip2Decompressor&) = delete;
  bool ready() const { return ready_; }

 protected:
  Step decompress(const char*& input, std::size_t& inputLeft, char*& output,
                  std::size_t& outputLeft, bool inputEnds, std::string& reason) override {
    if (atStreamStart_ && inputLeft >= 4) {
      const char digit = input[3];
      if (digit >= '1' && digit <= '9' && static_cast<std::size_t>(digit - '0') > blockDigit_) {
        blockDigit_ = static_cast<std::size_t>(digit - '0');
      }
      atStreamStart_ = false;
    }
    constexpr std::size_t kMost = std::numeric_limits<unsigned>::max();
    stream_.next_in = const_cast<char*>(input);
    stream_.avail_in = static_cast<unsigned>(inputLeft < kMost ? inputLeft : kMost);
    stream_.next_out = output;
    stream_.avail_out = static_cast<unsigned>(outputLeft < kMost ? outputLeft : kMost);
    const unsigned inputGiven = stream_.avail_in;
    const unsigned outputGiven = stream_.avail_out;
    const int result = BZ2_bzDecompress(&stream_);
    input += inputGiven - stream_.avail_in;
    inputLeft -= inputGiven - stream_.avail_in;
    output += outputGiven - stream_.avail_out;
    outputLeft -= outputGiven - stream_.avail_out;
    if (result == BZ_STREAM_END) return Step::StreamEnd;
    if (result == BZ_OK) {
      if (inputEnds && inputLeft == 0 && outputGiven == stream_.avail_out) {
        reason = "the compressed data is cut off";
        return Step::Error;
      }
      return Step::Going;
    }
    if (result == BZ_MEM_ERROR) return Step::OutOfMemory;
    reason = "the compressed data is corrupt";
    return Step::Error;
  }
  bool restart() override {
    BZ2_bzDecompressEnd(&stream_);
    stream_ = {};
    ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
    atStreamStart_ = true;
    return ready_;
  }
  std::size_t libraryMemory() const override {
    return kBzip2StateMemory + blockDigit_ * kBzip2MemoryPerBlockDigit;
  }

 private:
  bz_stream stream_{};
  bool ready_ = false;
  bool atStreamStart_ = true;
  std::size_t blockDigit_ = 0;  // of the largest block size seen
};

std::unique_ptr<Decompressor> sequentialBzip2(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<Bzip2Decompressor>(std::move(source));
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace

std::unique_ptr<Decompressor> bzip2Decompressor(std::unique_ptr<ByteReader> source,
                                                const DecoderThreads& threads) {
  // A pipe or a small file is decoded on the reading thread, and so is a
  // file when the memory given holds too few blocks; on two cores the
  // blocks go to threads too, as decoding them costs far more than the
  // rest (1 GiB on two cores: 11 s rather than 19 s).
  if (!decodesOnThreads(threads, *source, 2) || threads.memory < kBlocksOnThreadsFrom) {
    return sequentialBzip2(std::move(source));
  }
  return std::make_unique<ParallelUnitDecompressor>(std::move(source), bzip2Blocks(),
                                                    sequentialBzip2, threads.threads, threads.memory);
}

}  // namespace tabrix
