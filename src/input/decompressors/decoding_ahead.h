// A decompressor that decodes on a thread of its own, a few blocks ahead of
// the thread that reads it: the reading thread then only takes the bytes,
// while the next ones are being decoded. For a large file whose
// decompressor decodes on the one thread (a gzip stream, one zstd frame,
// one xz block), so that what the reading thread does besides decoding (an
// archive's members, cutting the text at its marker lines) is done side by
// side with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/decompression.h"

namespace tabrix {

class DecodingAhead : public Decompressor {
 public:
  // blockBytes: decoded at a time, into one of blocks buffers.
  DecodingAhead(std::unique_ptr<Decompressor> inner, std::size_t blockBytes, std::size_t blocks);
  ~DecodingAhead() override;
  DecodingAhead(const DecodingAhead&) = delete;
  DecodingAhead& operator=(const DecodingAhead&) = delete;

  // A memory error of the decoding thread is thrown here, where the bytes
  // before it end, as the decompressor itself would throw it.
  std::int64_t read(char* buffer, std::size_t size) override;
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override {
    return fileBytes_.load(std::memory_order_relaxed);
  }
  std::size_t memory() const override {
    return innerMemory_.load(std::memory_order_relaxed) + blockBytes_ * blocks_;
  }

 private:
  struct Block {
    std::string bytes;
    std::int64_t got = 0;  // the decompressor's count: 0 at the end, -1 on failure
  };

  // The decoding thread, started at the first read; false when no thread
  // can start, and the reading thread decodes itself.
  bool start();
  void decode();
  std::int64_t readHere(char* buffer, std::size_t size);

  std::unique_ptr<Decompressor> inner_;
  const std::size_t blockBytes_;
  const std::size_t blocks_;
  std::atomic<std::uint64_t> fileBytes_{0};
  std::atomic<std::size_t> innerMemory_{0};
  ReadFailure failure_;  // the reading thread's, once the end is read
  bool started_ = false;
  bool onThread_ = false;
  // Of the block being read, the bytes taken.
  std::size_t taken_ = 0;

  std::mutex mutex_;
  std::condition_variable decoded_;  // a block is decoded
  std::condition_variable freed_;    // a block is free, or the reader goes
  std::vector<Block> ring_;          // decoded blocks, in order, then free ones
  std::size_t first_ = 0;            // of the decoded ones
  std::size_t ready_ = 0;            // decoded and not yet read whole
  bool stopping_ = false;
  ReadFailure endFailure_;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace tabrix
