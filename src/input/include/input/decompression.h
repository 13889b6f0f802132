// Compressed aux files, read through a decompressor chosen by the file's
// first bytes, never by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "system/byte_reader.h"
#include "input/content_kind.h"
#include "input/unit_conversion.h"

namespace tabrix {

// The largest dictionary (xz) or window (zstd) a decompressor is given, and
// so about the most memory it holds: every preset of the standard tools
// (xz -9 and -9e take 64 MiB, zstd --ultra -22 and --long=27 take 128 MiB)
// stays within it. A file that needs more fails with
// ReadFailure::Kind::MemoryLimit, whose reason gives the limit as text.
inline constexpr std::size_t kLargestWindow = std::size_t{128} << 20;

// Decompressed bytes, and the memory it takes to make them.
class Decompressor : public ByteReader {
 public:
  // Bytes of memory held now: the library's state with its dictionary or
  // window, and the buffer of compressed bytes. Once the first bytes are
  // out, this is what a file written by the standard tools holds to its
  // end (one dictionary or window for the whole file).
  virtual std::size_t memory() const = 0;
  // Whether it decodes on threads of its own (see DecoderThreads).
  virtual bool decodesOnThreads() const { return false; }
  // From now on, the units it decodes on threads of its own have their
  // whole blocks converted there, its threads holding memory bytes at most
  // (when more than they were given: little else is then held for the
  // input): false when it decodes none so.
  virtual bool convertUnits(std::unique_ptr<UnitConversion> /*conversion*/, std::size_t /*memory*/) {
    return false;
  }
  // After a read that gave the last bytes before a unit's converted
  // blocks: those blocks, which come before any further byte it gives (and
  // are lost if it reads on before they are taken); null after any other
  // read.
  virtual std::unique_ptr<UnitConversion::Converted> takeConverted() { return nullptr; }
};

// The compressed bytes from which a file is decoded on threads of its own.
inline constexpr std::uint64_t kDecodedOnThreadsFrom = std::uint64_t{32} << 20;

// The threads a decompressor may decode with besides the one that reads
// it, and the memory they may hold together: a file of several zstd frames,
// xz blocks or bzip2 blocks is decoded unit by unit on as many threads as
// fit in it.
struct DecoderThreads {
  unsigned threads = 1;
  std::size_t memory = 0;
  // The compressed bytes of the file, when it is a regular one: a small
  // file is decoded on the reading thread, as starting threads and holding
  // their memory would cost more than they gain (and many small files are
  // read side by side anyway).
  std::uint64_t fileBytes = 0;
  // The file's bytes from which it is decoded so (tests give fewer).
  std::uint64_t from = kDecodedOnThreadsFrom;
};
// The compressed bytes from which a file whose decompressor decodes on the
// one thread is decoded on a thread of its own, ahead of the thread that
// reads it, given two threads at least.
inline constexpr std::uint64_t kDecodedAheadFrom = std::uint64_t{4} << 20;

// Whether a decompressor decodes on threads of its own: a regular file of
// kDecodedOnThreadsFrom bytes or more, given fewest threads at least. A
// pipe is read as it comes, and so is a small file.
inline bool decodesOnThreads(const DecoderThreads& threads, const ByteReader& source,
                             unsigned fewest) {
  return threads.threads >= fewest && threads.fileBytes >= threads.from &&
         !source.mayWait();
}

// The decompressor of a compressed kind (gzip, bzip2, xz, zstd) over
// source, which holds the compressed bytes from their first on; nullptr
// when this build cannot read that kind. Concatenated streams, as parallel
// compressors write them, are read one after the other.
std::unique_ptr<Decompressor> gzipDecompressor(std::unique_ptr<ByteReader> source);
std::unique_ptr<Decompressor> bzip2Decompressor(std::unique_ptr<ByteReader> source,
                                                const DecoderThreads& threads = {});
std::unique_ptr<Decompressor> xzDecompressor(std::unique_ptr<ByteReader> source,
                                             const DecoderThreads& threads = {});
std::unique_ptr<Decompressor> zstdDecompressor(std::unique_ptr<ByteReader> source,
                                               const DecoderThreads& threads = {});

// Whether a kind is one of the compressed ones.
bool isCompressed(ContentKind kind);

// The decompressor of a compressed kind over source; nullptr when the kind
// is not compressed or this build cannot read it.
std::unique_ptr<Decompressor> decompressorOf(ContentKind kind, std::unique_ptr<ByteReader> source,
                                             const DecoderThreads& threads = {});

}  // namespace tabrix
