/*
 * Reads molecule blocks ahead on a thread of its own and passes them on in batches, which next()
 * hands out one block at a time. Blocks up to a size limit are copied so that the stream can read
 * on; a larger one is lent from the stream itself, and streamWaits_ holds the reading thread until
 * the batch with it is given up. Asking for the next batch gives up the one before.
 */
#include "cli/block_pipeline.h"

#include <utility>

namespace tabrix {

BlockPipeline::BlockPipeline(MoleculeStream& stream, std::function<std::uint64_t()> bytesRead)
    : stream_(stream), bytesReadOf_(std::move(bytesRead)), thread_([this] { read(); }) {}

BlockPipeline::~BlockPipeline() { finish(); }

void BlockPipeline::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // A second call, as from the destructor, finds nothing to join. A read under way is waited for,
  // not broken off.
  if (thread_.joinable()) thread_.join();
}

void BlockPipeline::read() {
  try {
    AuxLineStore store;
    bool more = true;
    while (more) {
      {
        // The stream reads on while no block of its own is out and the
        // batches ahead have room.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return stopping_ || (!streamWaits_ && ready_.size() < kBatchesAhead);
        });
        if (stopping_) break;
      }
      Batch batch;
      std::size_t bytes = 0;
      // The limits are tested before each block, so the last one may carry a batch past
      // kBatchBytes.
      while (batch.blocks.size() < kBatchBlocks && bytes < kBatchBytes) {
        if (!stream_.next(store)) {
          more = false;
          break;
        }
        Block& block = batch.blocks.emplace_back();
        block.store = store;
        if (store.text.size() > kCopiedBlockLimit) {
          // A lent block closes its batch, as reading another would disturb it.
          batch.handsOver = true;
          break;
        }
        block.bytes.assign(store.text);
        block.copied = true;
        bytes += store.text.size();
      }
      batch.bytesRead = bytesReadOf_();
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (batch.handsOver) streamWaits_ = true;
        // An empty batch is never queued: next() takes the first block of a new batch without a
        // test.
        if (!batch.blocks.empty()) ready_.push_back(std::move(batch));
      }
      changed_.notify_all();
    }
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Batches queued earlier are still handed out; nextBatch() throws this only once they are
    // gone.
    failure_ = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

const AuxLineStore* BlockPipeline::next() {
  if (nextInBatch_ < current_.blocks.size()) return &current_.blocks[nextInBatch_++].store;
  nextInBatch_ = 0;
  if (!nextBatch(current_)) return nullptr;
  bytesRead_ = current_.bytesRead;
  return &current_.blocks[nextInBatch_++].store;
}

bool BlockPipeline::nextBatch(Batch& batch) {
  // The old blocks go before the stream may read on, since a lent one looks into its memory.
  batch = {};
  std::unique_lock<std::mutex> lock(mutex_);
  // The batch taken before is done with: a block of the stream's own lets
  // the stream read on.
  if (handedOver_) streamWaits_ = false;
  handedOver_ = false;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
  if (ready_.empty()) {
    if (failure_) std::rethrow_exception(failure_);
    return false;
  }
  batch = std::move(ready_.front());
  ready_.pop_front();
  handedOver_ = batch.handsOver;
  lock.unlock();
  changed_.notify_all();
  // Copies' texts are pointed at their bytes where they now stand.
  for (Block& block : batch.blocks) {
    if (block.copied) block.store.text = block.bytes;
  }
  return true;
}

}  // namespace tabrix
