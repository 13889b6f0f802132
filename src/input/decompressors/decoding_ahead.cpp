/*
 * Runs the inner decompressor on a second thread that fills a ring of buffers, which read()
 * empties in the same order. The first read starts that thread; if it cannot start, the reader
 * calls the inner decompressor directly. The mutex guards the ring's positions and the end state,
 * while decoding and copying run unlocked on different blocks. An end, failure or exception takes
 * a block of its own, so it is met only after the bytes before it.
 */
#include "decompressors/decoding_ahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace tabrix {

DecodingAhead::DecodingAhead(std::unique_ptr<Decompressor> inner, std::size_t blockBytes,
                             std::size_t blocks)
    : inner_(std::move(inner)), blockBytes_(std::max<std::size_t>(1, blockBytes)),
      blocks_(std::max<std::size_t>(2, blocks)) {
  // Set before any read, so both counts can be asked for without touching inner_, which the
  // decoding thread later uses alone.
  fileBytes_.store(inner_->fileBytesRead(), std::memory_order_relaxed);
  innerMemory_.store(inner_->memory(), std::memory_order_relaxed);
}

DecodingAhead::~DecodingAhead() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, or the decoding thread could test it, miss the notification and sleep
    // forever, blocking the join.
    stopping_ = true;
  }
  freed_.notify_one();
  thread_.join();
}

bool DecodingAhead::start() {
  // Sized before the thread starts and not resized later, so references to blocks stay good
  // unlocked.
  ring_.resize(blocks_);
  try {
    thread_ = std::thread([this] { decode(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void DecodingAhead::decode() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    freed_.wait(lock, [this] { return stopping_ || ready_ < blocks_; });
    if (stopping_) return;
    // The block after the decoded ones is free, and stays the next one to
    // fill while the reader takes the blocks before it.
    Block& block = ring_[(first_ + ready_) % blocks_];
    lock.unlock();
    std::int64_t got = -1;
    std::exception_ptr error;
    try {
      // Inside the try, so that a failed allocation reaches the reader too.
      if (block.bytes.size() < blockBytes_) block.bytes.resize(blockBytes_);
      got = inner_->read(block.bytes.data(), blockBytes_);
    } catch (...) {
      error = std::current_exception();
    }
    fileBytes_.store(inner_->fileBytesRead(), std::memory_order_relaxed);
    innerMemory_.store(inner_->memory(), std::memory_order_relaxed);
    lock.lock();
    block.got = got;
    ++ready_;
    const bool end = got <= 0;
    if (end) {
      error_ = error;
      if (got < 0 && !error) endFailure_ = inner_->failure();
    }
    decoded_.notify_one();
    if (end) return;
  }
}

std::int64_t DecodingAhead::readHere(char* buffer, std::size_t size) {
  const std::int64_t got = inner_->read(buffer, size);
  fileBytes_.store(inner_->fileBytesRead(), std::memory_order_relaxed);
  innerMemory_.store(inner_->memory(), std::memory_order_relaxed);
  if (got < 0) failure_ = inner_->failure();
  return got;
}

std::int64_t DecodingAhead::read(char* buffer, std::size_t size) {
  if (!started_) {
    started_ = true;
    onThread_ = start();
  }
  if (!onThread_) return readHere(buffer, size);
  std::unique_lock<std::mutex> lock(mutex_);
  decoded_.wait(lock, [this] { return ready_ > 0; });
  const Block& block = ring_[first_];
  if (block.got <= 0) {
    // The end stays the first block: every later read gives it again.
    if (error_) std::rethrow_exception(error_);
    if (block.got < 0) failure_ = endFailure_;
    return block.got;
  }
  lock.unlock();
  // Of a block of 1000 bytes, reads of 600 give 600, then 400; only the second frees it for
  // refilling.
  const auto left = static_cast<std::size_t>(block.got) - taken_;
  const std::size_t count = std::min(size, left);
  std::memcpy(buffer, block.bytes.data() + taken_, count);
  taken_ += count;
  if (count == left) {
    taken_ = 0;
    lock.lock();
    first_ = (first_ + 1) % blocks_;
    --ready_;
    lock.unlock();
    freed_.notify_one();
  }
  return static_cast<std::int64_t>(count);
}

}  // namespace tabrix
