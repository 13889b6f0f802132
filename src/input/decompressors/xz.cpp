// xz, read with liblzma.
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "decompressors/stream_decompressor.h"
#include "system/mapped_memory.h"

namespace tabrix {
namespace {

// A dictionary of kLargestWindow and the decoder's own state (some 64 KiB)
// fit in this.
constexpr std::uint64_t kMemoryLimit = kLargestWindow + (std::size_t{1} << 20);

// The decoder's threads take buffers of a block each (tens of megabytes)
// and free them block after block: mapped from the system, they are given
// back when freed rather than kept in each thread's memory pool. Small
// allocations come from the pools as any do.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
constexpr std::size_t kTagRoom = 16;  // keeps the block aligned for any object

void* allocate(void*, std::size_t count, std::size_t size) {
  if (size != 0 && count > (SIZE_MAX - kTagRoom) / size) return nullptr;
  const std::size_t bytes = count * size + kTagRoom;
  const bool mapped = bytes >= kMappedFrom;
  char* block = static_cast<char*>(mapped ? allocateMapped(bytes) : std::malloc(bytes));
  if (block == nullptr) return nullptr;
  *block = mapped ? 1 : 0;
  return block + kTagRoom;
}

void release(void*, void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kTagRoom;
  if (*block == 1) {
    freeMapped(block);
  } else {
    std::free(block);
  }
}

const lzma_allocator kAllocator = {allocate, release, nullptr};

class XzDecompressor : public StreamDecompressor {
 public:
  XzDecompressor(std::unique_ptr<ByteReader> source, const DecoderThreads& threads)
      : StreamDecompressor(std::move(source)) {
    stream_.allocator = &kAllocator;
    // Concatenated streams, as parallel xz writes them, decode as one.
    if (threads.threads <= 1) {
      ready_ = lzma_stream_decoder(&stream_, kMemoryLimit, LZMA_CONCATENATED) == LZMA_OK;
      return;
    }
    // The blocks of a file that xz -T wrote (the default since xz 5.4),
    // each of which says its size, are decoded side by side on as many
    // threads as their buffers fit in the memory given; a file of one
    // block, or whose block does not fit, is decoded on the reading thread.
    lzma_mt options{};
    options.flags = LZMA_CONCATENATED;
    options.threads = threads.threads;
    options.memlimit_threading = std::max<std::uint64_t>(threads.memory, 1);
    options.memlimit_stop = std::max<std::uint64_t>(kMemoryLimit, threads.memory);
    allowance_ = threads.memory;
    ready_ = lzma_stream_decoder_mt(&stream_, &options) == LZMA_OK;
  }
  ~XzDecompressor() override { lzma_end(&stream_); }
  XzDecompressor(const XzDecompressor&) = delete;
  XzDecompressor& operator=(const XzDecompressor&) = delete;
  bool ready() const { return ready_; }
  bool decodesOnThreads() const override { return allowance_ > 0; }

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
  // Threads start as their blocks come: what they may take counts from
  // the first.
  std::size_t libraryMemory() const override {
    return std::max(static_cast<std::size_t>(lzma_memusage(&stream_)), allowance_);
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::size_t allowance_ = 0;
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<Decompressor> xzDecompressor(std::unique_ptr<ByteReader> source,
                                             const DecoderThreads& threads) {
  // As zstd frames, not on two threads.
  const bool onThreads = decodesOnThreads(threads, *source, 3);
  auto decompressor = std::make_unique<XzDecompressor>(
      std::move(source), onThreads ? threads : DecoderThreads{});
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

}  // namespace tabrix
