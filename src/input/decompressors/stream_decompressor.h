// What the decompressors share: taking the compressed bytes from their
// source in pieces, one stream after another, and telling a stream that is
// cut off or corrupt from one that ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "input/decompression.h"

namespace tabrix {

class StreamDecompressor : public Decompressor {
 public:
  explicit StreamDecompressor(std::unique_ptr<ByteReader> source);
  std::int64_t read(char* buffer, std::size_t size) final;
  const ReadFailure& failure() const final { return failure_; }
  std::uint64_t fileBytesRead() const final { return source_->fileBytesRead(); }
  bool mayWait() const final { return source_->mayWait(); }
  std::size_t memory() const final { return kInputPiece + libraryMemory(); }

 protected:
  // Error: the data cannot be decompressed, reason tells why; MemoryLimit:
  // it needs a larger dictionary or window than kLargestWindow;
  // OutOfMemory: the library could not allocate its memory, which read()
  // throws as std::bad_alloc, as any allocation that fails does.
  enum class Step { Going, StreamEnd, Error, MemoryLimit, OutOfMemory };
  // Decompresses from input into output, moving both on. inputEnds: no
  // input follows what is given. On Error, reason tells why.
  virtual Step decompress(const char*& input, std::size_t& inputLeft, char*& output,
                          std::size_t& outputLeft, bool inputEnds, std::string& reason) = 0;
  // Prepares for the next stream after a StreamEnd; false when it cannot.
  virtual bool restart() = 0;
  // The memory the library holds now.
  virtual std::size_t libraryMemory() const = 0;

 private:
  std::unique_ptr<ByteReader> source_;
  static constexpr std::size_t kInputPiece = std::size_t{1} << 18;
  std::unique_ptr<char[]> input_;
  const char* next_ = nullptr;
  std::size_t left_ = 0;
  bool sourceEnded_ = false;
  bool inStream_ = false;  // a stream has begun and not ended
  bool failed_ = false;
  ReadFailure failure_;
};

}  // namespace tabrix
