// zstd, read with libzstd.
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "decompressors/parallel_units.h"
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

std::unique_ptr<Decompressor> sequentialZstd(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<ZstdDecompressor>(std::move(source));
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

// The frames of a file that pzstd wrote (each after a skippable frame that
// holds its size), or that several zstd runs wrote one after the other,
// each saying the size it decodes to: decoded side by side. A frame that
// does not say its size, or that is too large to hold whole, or whose
// window is too large, is left to the sequential decoder, which reads it as
// one stream (and tells what is wrong with it).
// The window a frame's header asks for (its content size where the frame
// is one segment); the header's first bytes are there.
std::uint64_t windowSize(std::string_view frame) {
  const auto descriptor = static_cast<unsigned char>(frame[4]);
  if ((descriptor & 0x20) != 0) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    return size == ZSTD_CONTENTSIZE_UNKNOWN ? UINT64_MAX : size;
  }
  const auto window = static_cast<unsigned char>(frame[5]);
  const std::uint64_t base = std::uint64_t{1} << (10 + (window >> 3));
  return base + base / 8 * (window & 7);
}

// Whether the blocks of a whole frame keep within the largest block its
// window allows, as the stream decoder requires of them (decoded in one
// call, a frame is not held to it).
bool blocksFit(std::string_view frame) {
  const auto descriptor = static_cast<unsigned char>(frame[4]);
  const bool singleSegment = (descriptor & 0x20) != 0;
  constexpr std::size_t kDictionaryBytes[] = {0, 1, 2, 4};
  constexpr std::size_t kSizeBytes[] = {0, 2, 4, 8};
  const std::size_t sizeBytes = (descriptor >> 6) == 0 && singleSegment ? 1 : kSizeBytes[descriptor >> 6];
  std::size_t at = 5 + (singleSegment ? 0 : 1) + kDictionaryBytes[descriptor & 3] + sizeBytes;
  const std::uint64_t largestBlock = std::min<std::uint64_t>(windowSize(frame), 128 << 10);
  for (;;) {
    if (at + 3 > frame.size()) return false;
    const std::uint32_t header = static_cast<unsigned char>(frame[at]) |
                                 static_cast<unsigned char>(frame[at + 1]) << 8 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(frame[at + 2])) << 16;
    const std::uint32_t type = (header >> 1) & 3;
    const std::uint32_t size = header >> 3;
    if (type == 3 || size > largestBlock) return false;
    at += 3 + (type == 1 ? 1 : size);
    if ((header & 1) != 0) return true;
  }
}

class ZstdFrames : public UnitCodec {
 public:
  explicit ZstdFrames(unsigned threads) : contexts_(threads + 1) {}
  ~ZstdFrames() override {
    for (ZSTD_DCtx* context : contexts_) ZSTD_freeDCtx(context);
  }
  ZstdFrames(const ZstdFrames&) = delete;
  ZstdFrames& operator=(const ZstdFrames&) = delete;

  Found find(std::string_view bytes, std::size_t largest, bool /*ended*/) const override {
    constexpr std::uint32_t kSkippable = 0x184D2A50;
    if (bytes.size() < 8) return {Found::Kind::More};
    std::uint32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    if ((magic & 0xFFFFFFF0u) == kSkippable) {
      std::uint32_t length = 0;
      std::memcpy(&length, bytes.data() + 4, 4);
      const std::uint64_t whole = std::uint64_t{8} + length;
      if (whole > largest) return {Found::Kind::Sequential};
      if (whole > bytes.size()) return {Found::Kind::More};
      return {Found::Kind::Skip, static_cast<std::size_t>(whole)};
    }
    // A frame's header is whole in 18 bytes (its largest).
    constexpr std::size_t kLargestHeader = 18;
    const unsigned long long size = ZSTD_getFrameContentSize(bytes.data(), bytes.size());
    if (size == ZSTD_CONTENTSIZE_ERROR) {
      return {bytes.size() < kLargestHeader ? Found::Kind::More : Found::Kind::Sequential};
    }
    if (size != ZSTD_CONTENTSIZE_UNKNOWN && size > largest) return {Found::Kind::Sequential};
    // A frame decoded whole needs no window, but one whose window the
    // stream decoder refuses is refused the same way, whatever reads it.
    if (windowSize(bytes) > kLargestWindow) return {Found::Kind::Sequential};
    const std::size_t length = ZSTD_findFrameCompressedSize(bytes.data(), bytes.size());
    if (ZSTD_isError(length)) {
      return {ZSTD_getErrorCode(length) == ZSTD_error_srcSize_wrong ? Found::Kind::More
                                                                     : Found::Kind::Sequential};
    }
    // A frame the stream decoder refuses is left to it, to say why.
    if (!blocksFit(bytes.substr(0, length))) return {Found::Kind::Sequential};
    return {Found::Kind::Unit, length};
  }

  // The size the frame says, or what frames before decoded to for each
  // compressed byte.
  std::size_t likelyOutput(std::string_view unit) const override {
    const unsigned long long size = ZSTD_getFrameContentSize(unit.data(), unit.size());
    if (size != ZSTD_CONTENTSIZE_UNKNOWN && size != ZSTD_CONTENTSIZE_ERROR) {
      return static_cast<std::size_t>(size);
    }
    const std::size_t ratio = ratio_.load(std::memory_order_relaxed);
    return unit.size() * (ratio == 0 ? 4 : ratio + 1);
  }

  Decoded decode(unsigned worker, std::string_view unit, std::size_t largest, MappedBytes& output,
                 ReadFailure& failure) override {
    ZSTD_DCtx* const context = contextOf(worker);
    // The frame is decoded in one call straight into its room (pzstd's
    // frames do not say what they decode to): the context then holds no
    // window of its own.
    std::size_t produced = 0;
    for (const std::size_t room : {firstRoom(likelyOutput(unit), largest), largest}) {
      output.resize(0);
      output.reserve(room);
      produced = ZSTD_decompressDCtx(context, output.data(), room, unit.data(), unit.size());
      if (!ZSTD_isError(produced) || ZSTD_getErrorCode(produced) != ZSTD_error_dstSize_tooSmall ||
          room == largest) {
        break;
      }
    }
    if (ZSTD_isError(produced)) {
      const ZSTD_ErrorCode code = ZSTD_getErrorCode(produced);
      if (code == ZSTD_error_memory_allocation) throw std::bad_alloc();
      if (code == ZSTD_error_dstSize_tooSmall) return Decoded::NotAlone;
      failure = {ReadFailure::Kind::Corrupt, 0, ZSTD_getErrorName(produced)};
      return Decoded::Failed;
    }
    output.resize(produced);
    if (unit.size() > 0) ratio_.store(produced / unit.size(), std::memory_order_relaxed);
    return Decoded::Done;
  }

  // The frame is decoded as a stream, its window and a piece in memory at
  // once rather than all it decodes to.
  Decoded decodeInPieces(unsigned worker, std::string_view unit, std::size_t /*largest*/,
                         MappedBytes& output, const Pieces& give, ReadFailure& /*failure*/) override {
    ZSTD_DCtx* const context = contextOf(worker);
    ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
    output.reserve(kPiece);
    ZSTD_inBuffer in{unit.data(), unit.size(), 0};
    std::size_t produced = 0;
    for (;;) {
      ZSTD_outBuffer out{output.data(), kPiece, 0};
      const std::size_t result = ZSTD_decompressStream(context, &out, &in);
      if (ZSTD_isError(result)) {
        if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation) throw std::bad_alloc();
        return Decoded::Failed;
      }
      produced += out.pos;
      if (out.pos > 0) give(std::string_view(output.data(), out.pos));
      if (result == 0) break;  // the frame is whole
      // All its bytes taken and the output not filled: the frame is cut off.
      if (in.pos == in.size && out.pos < out.size) return Decoded::Failed;
    }
    if (in.pos != in.size) return Decoded::Failed;
    if (unit.size() > 0) ratio_.store(produced / unit.size(), std::memory_order_relaxed);
    return Decoded::Done;
  }

  std::size_t kept(unsigned worker) const override {
    return contexts_[worker] != nullptr ? ZSTD_sizeof_DCtx(contexts_[worker]) : 0;
  }

  // Its window, as large as the frame's output at most, a block and a piece.
  std::size_t piecesMemory(std::string_view unit, std::size_t largest) const override {
    const std::uint64_t window = std::min<std::uint64_t>(windowSize(unit), likelyOutput(unit));
    return static_cast<std::size_t>(std::min<std::uint64_t>(window, largest)) + kPiece +
           (std::size_t{128} << 10);
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{256} << 10;

  ZSTD_DCtx* contextOf(unsigned worker) {
    ZSTD_DCtx*& context = contexts_[worker];
    if (context == nullptr) {
      context = ZSTD_createDCtx();
      if (context == nullptr) throw std::bad_alloc();
    }
    return context;
  }

  std::vector<ZSTD_DCtx*> contexts_;  // one a decoding thread and the reader's, made when first wanted
  std::atomic<std::size_t> ratio_{0};  // output bytes to a compressed one, of the last frame
};

}  // namespace

std::unique_ptr<Decompressor> zstdDecompressor(std::unique_ptr<ByteReader> source,
                                               const DecoderThreads& threads) {
  // From two threads: the frames' blocks are converted where they are
  // decoded, and the thread that reads gives only the bytes at their edges
  // (on two cores, 1 GiB of pzstd frames took 0.76 times as long as on the
  // reading thread; before the blocks were converted there, 1.03 times).
  if (!decodesOnThreads(threads, *source, 2)) {
    return sequentialZstd(std::move(source));
  }
  return std::make_unique<ParallelUnitDecompressor>(
      std::move(source), std::make_unique<ZstdFrames>(threads.threads), sequentialZstd,
      threads.threads, threads.memory);
}

}  // namespace tabrix
