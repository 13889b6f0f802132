// The molecule stream read on a thread of its own, some blocks ahead of the
// conversion: reading, decompressing and cutting the input into blocks then
// overlaps with analysing the blocks and writing the rows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auxfile/aux_line_store.h"
#include "auxfile/molecule_stream.h"

namespace tabrix {

class BlockPipeline {
 public:
  struct Block {
    AuxLineStore store;
    std::string bytes;  // the copied text, when the block was copied
    bool copied = false;
  };
  // Blocks in file order. A batch that hands over ends with a block of the
  // stream's own, which stays valid until the next batch is asked for;
  // every other block is a copy that the batch owns.
  struct Batch {
    std::vector<Block> blocks;
    std::uint64_t bytesRead = 0;  // how far the input had been read
    bool handsOver = false;
  };

  // Starts reading the stream; the stream and its input must outlive the
  // pipeline, and are used by the pipeline's thread alone until finish().
  // bytesRead tells, on that thread, how far the input has been read.
  BlockPipeline(MoleculeStream& stream, std::function<std::uint64_t()> bytesRead);
  // Stops the reading thread, also when not every block was taken.
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // The next block, in file order, valid until the next call; nullptr when
  // no block is left. Memory running out on the reading thread comes out
  // here.
  const AuxLineStore* next();
  // The next batch whole, for blocks converted elsewhere; false when no
  // batch is left. Not to be mixed with next().
  bool nextBatch(Batch& batch);
  // How far the input had been read when the blocks taken so far were.
  std::uint64_t bytesRead() const { return bytesRead_; }
  // Ends the reading thread; the stream and its input may then be asked
  // why the blocks ended.
  void finish();

 private:
  // Blocks pass in batches, so that the two threads meet once a batch and
  // not once a block. A block small enough is copied, so that the stream
  // may read on while it waits; a larger one ends its batch and is handed
  // over as the stream holds it, and the stream waits until it is done.
  static constexpr std::size_t kBatchBlocks = 64;
  static constexpr std::size_t kBatchBytes = std::size_t{4} << 20;
  static constexpr std::size_t kCopiedBlockLimit = std::size_t{8} << 20;
  static constexpr std::size_t kBatchesAhead = 4;

  void read();

  MoleculeStream& stream_;
  std::function<std::uint64_t()> bytesReadOf_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> ready_;  // batches read and not yet taken
  bool streamWaits_ = false; // a block of the stream's own is out
  bool ended_ = false;       // the stream gave its last block
  bool stopping_ = false;
  std::exception_ptr failure_;
  // The conversion's side, touched by it alone.
  bool handedOver_ = false;  // the batch taken last ends with the stream's block
  Batch current_;
  std::size_t nextInBatch_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::thread thread_;
};

}  // namespace tabrix
