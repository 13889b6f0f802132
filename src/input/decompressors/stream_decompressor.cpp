#include "decompressors/stream_decompressor.h"

#include <new>

namespace tabrix {
StreamDecompressor::StreamDecompressor(std::unique_ptr<ByteReader> source)
    // The buffer is not cleared: only what a read puts in it is read, and a
    // small file's read would cost less than clearing it.
    : source_(std::move(source)), input_(new char[kInputPiece]) {}

std::int64_t StreamDecompressor::read(char* buffer, std::size_t size) {
  if (failed_) return -1;
  char* output = buffer;
  std::size_t outputLeft = size;
  const auto fail = [&](ReadFailure failure) {
    failure_ = std::move(failure);
    failed_ = true;
  };
  while (outputLeft > 0 && !failed_) {
    if (left_ == 0 && !sourceEnded_) {
      // What a pipe's bytes gave is given before more is read, as a pipe's
      // reader gives what has come: the next read may wait long.
      if (outputLeft < size && source_->mayWait()) break;
      const std::int64_t got = source_->read(input_.get(), kInputPiece);
      if (got < 0) {
        fail(source_->failure());
        break;
      }
      if (got == 0) {
        sourceEnded_ = true;
      } else {
        next_ = input_.get();
        left_ = static_cast<std::size_t>(got);
      }
    }
    if (left_ == 0 && sourceEnded_ && !inStream_) break;  // the last stream ended: the end
    const std::size_t inputBefore = left_;
    const std::size_t outputBefore = outputLeft;
    std::string reason;
    const Step step = decompress(next_, left_, output, outputLeft, sourceEnded_, reason);
    if (left_ < inputBefore) inStream_ = true;
    if (step == Step::OutOfMemory) throw std::bad_alloc();
    if (step == Step::Error) {
      fail({ReadFailure::Kind::Corrupt, 0, reason});
    } else if (step == Step::MemoryLimit) {
      fail({ReadFailure::Kind::MemoryLimit, 0, std::to_string(kLargestWindow >> 20) + " MiB"});
    } else if (step == Step::StreamEnd) {
      inStream_ = false;
      // Concatenated streams are read one after the other.
      if ((left_ > 0 || !sourceEnded_) && !restart()) {
        fail({ReadFailure::Kind::Corrupt, 0, "its decompressor could not start the next stream"});
      }
    } else if (left_ == inputBefore && outputLeft == outputBefore && (left_ > 0 || sourceEnded_)) {
      // Neither input taken nor output given, with all the input there is.
      fail({ReadFailure::Kind::Corrupt, 0,
            sourceEnded_ ? "the compressed data is cut off" : "the compressed data is corrupt"});
    }
  }
  const std::size_t produced = size - outputLeft;
  // Bytes decompressed before a failure are given first; the failure then
  // comes with the next read.
  if (produced > 0) return static_cast<std::int64_t>(produced);
  return failed_ ? -1 : 0;
}

}  // namespace tabrix
