// xz, read with liblzma.
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "decompressors/parallel_units.h"
#include "decompressors/stream_decompressor.h"
#include "system/mapped_memory.h"

namespace tabrix {
namespace {

// A dictionary of kLargestWindow and the decoder's own state (some 64 KiB)
// fit in this.
constexpr std::uint64_t kMemoryLimit = kLargestWindow + (std::size_t{1} << 20);

// The decoding threads take a dictionary each (megabytes) and free it block
// after block: mapped from the system, it is given back when freed rather
// than kept in each thread's memory pool. Small allocations come from the
// pools as any do.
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

constexpr const char* kCutOff = "the compressed data is cut off";
constexpr const char* kCorrupt = "the compressed data is corrupt";
constexpr const char* kNotReadable = "it is not in a form this build reads";

class XzDecompressor : public StreamDecompressor {
 public:
  explicit XzDecompressor(std::unique_ptr<ByteReader> source)
      : StreamDecompressor(std::move(source)) {
    stream_.allocator = &kAllocator;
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
        reason = kCutOff;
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
        reason = kNotReadable;
        return Step::Error;
      default:
        reason = kCorrupt;
        return Step::Error;
    }
  }
  // The decoder reads concatenated streams itself: a stream end is the end.
  bool restart() override { return false; }
  std::size_t libraryMemory() const override { return static_cast<std::size_t>(lzma_memusage(&stream_)); }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool ready_ = false;
};

std::unique_ptr<Decompressor> sequentialXz(std::unique_ptr<ByteReader> source) {
  auto decompressor = std::make_unique<XzDecompressor>(std::move(source));
  if (!decompressor->ready()) throw std::bad_alloc();
  return decompressor;
}

// An index of blocks, ended however the code that holds it ends.
struct IndexEnd {
  void operator()(lzma_index* index) const { lzma_index_end(index, nullptr); }
};
using Index = std::unique_ptr<lzma_index, IndexEnd>;

Index newIndex(const lzma_index* copied = nullptr) {
  Index index(copied != nullptr ? lzma_index_dup(copied, nullptr) : lzma_index_init(nullptr));
  if (index == nullptr) throw std::bad_alloc();
  return index;
}

// A block's header, decoded: its sizes and its filters.
class BlockHeader {
 public:
  BlockHeader() { filters_[0].id = LZMA_VLI_UNKNOWN; }
  ~BlockHeader() { lzma_filters_free(filters_, nullptr); }
  BlockHeader(const BlockHeader&) = delete;
  BlockHeader& operator=(const BlockHeader&) = delete;

  // Decodes the header at the start of bytes, of a stream whose blocks are
  // checked by check: LZMA_BUF_ERROR when bytes hold only its start.
  lzma_ret decode(std::string_view bytes, lzma_check check) {
    lzma_filters_free(filters_, nullptr);
    block_ = lzma_block{};
    block_.version = 0;
    block_.check = check;
    block_.filters = filters_;
    if (bytes.empty()) return LZMA_BUF_ERROR;
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first == 0) return LZMA_DATA_ERROR;  // the index, not a block
    block_.header_size = lzma_block_header_size_decode(first);
    if (bytes.size() < block_.header_size) return LZMA_BUF_ERROR;
    return lzma_block_header_decode(&block_, nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()));
  }
  // Whether it says both its sizes, as the blocks of xz -T do: a block
  // taken alone needs them.
  bool sized() const {
    return block_.compressed_size != LZMA_VLI_UNKNOWN && block_.uncompressed_size != LZMA_VLI_UNKNOWN;
  }
  lzma_block& block() { return block_; }
  const lzma_block& block() const { return block_; }
  // The memory its decoder takes: its dictionary, mostly.
  std::uint64_t decoderMemory() const { return lzma_raw_decoder_memusage(filters_); }

 private:
  lzma_block block_{};
  lzma_filter filters_[LZMA_FILTERS_MAX + 1];
};

// The blocks of the xz streams of a file that xz -T wrote (the default since
// xz 5.4), each saying its sizes in its header, decoded side by side; a
// stream whose first block does not say them (what xz writes on one
// thread), or whose blocks take more than a unit may hold, is decoded by
// the sequential decoder from its start on. The index and the footer of
// each stream are checked against its blocks as they are cut, the blocks'
// own checks as they are decoded. A unit is the block with its stream's
// check first, a byte.
class XzBlocks : public UnitCodec {
 public:
  Found find(std::string_view bytes, std::size_t largest, bool ended) const override {
    return inStream_ ? findInStream(bytes, largest, ended) : findStream(bytes, largest, ended);
  }

  void take(std::string_view bytes, const Found& found, MappedBytes* input) override {
    if (input != nullptr) {
      BlockHeader header;
      header.decode(bytes, flags_.check);
      if (lzma_index_append(index_.get(), nullptr, lzma_block_unpadded_size(&header.block()),
                            header.block().uncompressed_size) != LZMA_OK) {
        throw std::bad_alloc();
      }
      input->resize(found.length + 1);
      input->data()[0] = static_cast<char>(flags_.check);
      std::memcpy(input->data() + 1, bytes.data(), found.length);
      return;
    }
    if (inStream_) {
      // The index and the footer: the stream ends.
      index_.reset();
      inStream_ = false;
    } else if (found.length == kStreamHeader) {
      // Decoded whole when it was found.
      [[maybe_unused]] const lzma_ret decoded =
          lzma_stream_header_decode(&flags_, reinterpret_cast<const std::uint8_t*>(bytes.data()));
      index_ = newIndex();
      inStream_ = true;
      ++streams_;
    }
  }

  std::size_t likelyOutput(std::string_view unit) const override {
    BlockHeader header;
    if (header.decode(unit.substr(1), checkOf(unit)) != LZMA_OK || !header.sized()) {
      return unit.size() * 4;
    }
    return static_cast<std::size_t>(header.block().uncompressed_size);
  }

  std::size_t decodeMemory(std::string_view unit) const override {
    BlockHeader header;
    if (header.decode(unit.substr(1), checkOf(unit)) != LZMA_OK) return 0;
    return static_cast<std::size_t>(header.decoderMemory());
  }

  std::size_t piecesMemory(std::string_view unit, std::size_t /*largest*/) const override {
    return decodeMemory(unit) + kPiece;
  }

  Decoded decode(unsigned /*worker*/, std::string_view unit, std::size_t largest,
                 MappedBytes& output, ReadFailure& failure) override {
    BlockHeader header;
    const std::string_view bytes = unit.substr(1);
    if (header.decode(bytes, checkOf(unit)) != LZMA_OK) return corrupt(failure);
    if (header.block().uncompressed_size > largest) return Decoded::NotAlone;
    const auto size = static_cast<std::size_t>(header.block().uncompressed_size);
    output.resize(size);
    std::size_t in = header.block().header_size;
    std::size_t out = 0;
    const lzma_ret result = lzma_block_buffer_decode(
        &header.block(), &kAllocator, reinterpret_cast<const std::uint8_t*>(bytes.data()), &in,
        bytes.size(), reinterpret_cast<std::uint8_t*>(output.data()), &out, size);
    if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (result != LZMA_OK || in != bytes.size() || out != size) return corrupt(failure);
    return Decoded::Done;
  }

  Decoded decodeInPieces(unsigned /*worker*/, std::string_view unit, std::size_t /*largest*/,
                         MappedBytes& output, const Pieces& give, ReadFailure& failure) override {
    BlockHeader header;
    const std::string_view bytes = unit.substr(1);
    if (header.decode(bytes, checkOf(unit)) != LZMA_OK) return corrupt(failure);
    lzma_stream stream = LZMA_STREAM_INIT;
    stream.allocator = &kAllocator;
    if (const lzma_ret begun = lzma_block_decoder(&stream, &header.block()); begun != LZMA_OK) {
      if (begun == LZMA_MEM_ERROR) throw std::bad_alloc();
      return corrupt(failure);
    }
    // Ended however the decoding ends.
    struct Ending {
      lzma_stream& stream;
      ~Ending() { lzma_end(&stream); }
    } ending{stream};
    output.reserve(kPiece);
    stream.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data()) + header.block().header_size;
    stream.avail_in = bytes.size() - header.block().header_size;
    for (;;) {
      stream.next_out = reinterpret_cast<std::uint8_t*>(output.data());
      stream.avail_out = kPiece;
      const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
      const std::size_t produced = kPiece - stream.avail_out;
      if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
      if (result != LZMA_OK && result != LZMA_STREAM_END) return corrupt(failure);
      if (produced > 0) give(std::string_view(output.data(), produced));
      if (result == LZMA_STREAM_END) break;
    }
    if (stream.avail_in != 0) return corrupt(failure);
    return Decoded::Done;
  }

  // The block as a stream of its own: a stream header, the block, an index
  // of it, and a footer.
  std::string asStream(std::string_view unit) const override {
    BlockHeader header;
    const std::string_view bytes = unit.substr(1);
    lzma_stream_flags flags{};
    flags.version = 0;
    flags.check = checkOf(unit);
    std::string stream(kStreamHeader, '\0');
    if (header.decode(bytes, flags.check) != LZMA_OK ||
        lzma_stream_header_encode(&flags, reinterpret_cast<std::uint8_t*>(stream.data())) != LZMA_OK) {
      return std::string(bytes);  // not a block: the decoder tells so
    }
    stream.append(bytes);
    const std::string encoded = encodeIndex(*newIndex(), lzma_block_unpadded_size(&header.block()),
                                            header.block().uncompressed_size);
    stream.append(encoded);
    flags.backward_size = encoded.size();
    std::string footer(kStreamHeader, '\0');
    if (lzma_stream_footer_encode(&flags, reinterpret_cast<std::uint8_t*>(footer.data())) != LZMA_OK) {
      return std::string(bytes);
    }
    return stream + footer;
  }

  // Between streams (or before any: no byte at all is no stream, as the
  // sequential decoder reads it).
  bool endsWhole() const override { return !inStream_; }

 private:
  static constexpr std::size_t kStreamHeader = 12;
  static constexpr std::size_t kPiece = std::size_t{256} << 10;

  static lzma_check checkOf(std::string_view unit) {
    return static_cast<lzma_check>(static_cast<unsigned char>(unit[0]));
  }
  static Decoded corrupt(ReadFailure& failure) {
    failure = {ReadFailure::Kind::Corrupt, 0, kCorrupt};
    return Decoded::Failed;
  }
  // The index of blocks as a stream holds it, with one more block (none
  // when unpadded is 0).
  static std::string encodeIndex(lzma_index& index, lzma_vli unpadded, lzma_vli uncompressed) {
    if (unpadded > 0 && lzma_index_append(&index, nullptr, unpadded, uncompressed) != LZMA_OK) {
      throw std::bad_alloc();
    }
    std::string encoded(static_cast<std::size_t>(lzma_index_size(&index)), '\0');
    std::size_t at = 0;
    if (lzma_index_buffer_encode(&index, reinterpret_cast<std::uint8_t*>(encoded.data()), &at,
                                 encoded.size()) != LZMA_OK) {
      throw std::bad_alloc();
    }
    return encoded;
  }

  // Between streams: stream padding, or the next stream's header, taken
  // once its first block says its sizes (else the sequential decoder reads
  // on from that header).
  Found findStream(std::string_view bytes, std::size_t largest, bool ended) const {
    if (streams_ > 0 && bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\0\0\0\0", 4)) {
      return {Found::Kind::Skip, 4};
    }
    if (bytes.size() < kStreamHeader + 1) {
      if (!ended) return {Found::Kind::More};
      return streams_ == 0 ? Found{Found::Kind::Sequential} : Found{Found::Kind::Error, 0, kCorrupt};
    }
    lzma_stream_flags flags{};
    if (lzma_stream_header_decode(&flags, reinterpret_cast<const std::uint8_t*>(bytes.data())) != LZMA_OK) {
      // Bytes after a stream that begin none are corrupt, as the
      // sequential decoder finds them.
      return streams_ == 0 ? Found{Found::Kind::Sequential} : Found{Found::Kind::Error, 0, kCorrupt};
    }
    if (bytes[kStreamHeader] == 0) return {Found::Kind::Skip, kStreamHeader};  // a stream of no block
    BlockHeader header;
    const lzma_ret decoded = header.decode(bytes.substr(kStreamHeader), flags.check);
    if (decoded == LZMA_BUF_ERROR && !ended) return {Found::Kind::More};
    if (decoded != LZMA_OK || !header.sized() || header.decoderMemory() > kMemoryLimit ||
        lzma_block_total_size(&header.block()) + 1 > largest) {
      return {Found::Kind::Sequential};
    }
    return {Found::Kind::Skip, kStreamHeader};
  }

  // In a stream: its next block, or its index and footer.
  Found findInStream(std::string_view bytes, std::size_t largest, bool ended) const {
    if (bytes.empty()) return {Found::Kind::More};
    if (bytes[0] == 0) {
      // The index must list the blocks cut, and the footer match the header.
      const std::string expected = encodeIndex(*newIndex(index_.get()), 0, 0);
      if (bytes.size() < expected.size() + kStreamHeader) {
        return ended ? Found{Found::Kind::Error, 0, kCutOff} : Found{Found::Kind::More};
      }
      lzma_stream_flags footer{};
      if (bytes.substr(0, expected.size()) != expected ||
          lzma_stream_footer_decode(&footer, reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                                 expected.size()) != LZMA_OK ||
          lzma_stream_flags_compare(&flags_, &footer) != LZMA_OK ||
          footer.backward_size != expected.size()) {
        return {Found::Kind::Error, 0, kCorrupt};
      }
      return {Found::Kind::Skip, expected.size() + kStreamHeader};
    }
    BlockHeader header;
    const lzma_ret decoded = header.decode(bytes, flags_.check);
    if (decoded == LZMA_BUF_ERROR) {
      return ended ? Found{Found::Kind::Error, 0, kCutOff} : Found{Found::Kind::More};
    }
    if (decoded == LZMA_OPTIONS_ERROR) return {Found::Kind::Error, 0, kNotReadable};
    if (decoded != LZMA_OK) return {Found::Kind::Error, 0, kCorrupt};
    // A block inside a stream of blocks that say their sizes that does not
    // say its own, or is too large to hold, is not what a tool writes.
    const lzma_vli total = lzma_block_total_size(&header.block());
    if (!header.sized() || total == 0 || total + 1 > largest ||
        header.decoderMemory() > kMemoryLimit) {
      return {Found::Kind::Error, 0, kNotReadable};
    }
    if (bytes.size() < total) {
      return ended ? Found{Found::Kind::Error, 0, kCutOff} : Found{Found::Kind::More};
    }
    return {Found::Kind::Unit, static_cast<std::size_t>(total)};
  }

  // Of the cut, on the reading thread.
  bool inStream_ = false;
  unsigned streams_ = 0;
  lzma_stream_flags flags_{};
  Index index_;  // the blocks of the stream so far
};

}  // namespace

std::unique_ptr<Decompressor> xzDecompressor(std::unique_ptr<ByteReader> source,
                                             const DecoderThreads& threads) {
  // As zstd frames, from two threads.
  if (!decodesOnThreads(threads, *source, 2)) return sequentialXz(std::move(source));
  return std::make_unique<ParallelUnitDecompressor>(std::move(source), std::make_unique<XzBlocks>(),
                                                    sequentialXz, threads.threads, threads.memory);
}

}  // namespace tabrix
