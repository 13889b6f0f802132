// Converting batches of molecule blocks into data lines on threads of their
// own, the lines taken back in the order the batches were given: a file of
// many small molecules is then converted on several cores, and its table is
// the same as when one thread converts it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "auxfile/molecule_chunks.h"
#include "cli/block_pipeline.h"
#include "table/column_table.h"
#include "table/table_writer.h"

namespace tabrix {

// Converts the molecules of a chunk into rows, numbered from firstNumber:
// the chunk's molecules before its closing marker line, or every one of the
// last chunk. Returns how many rows it wrote.
std::int64_t convertChunk(const MoleculeChunk& chunk, std::int64_t firstNumber,
                          const PropertySelection& selection, std::string_view fileLabel,
                          TableWriter& writer);

class BlockConverters {
 public:
  struct Lines {
    std::string text;  // the data lines, each with its line end
    std::int64_t rows = 0;
    std::uint64_t bytesRead = 0;  // the batch's
  };

  // Starts the threads; the selection and the label must outlive them.
  BlockConverters(unsigned threads, const PropertySelection& selection,
                  std::string_view fileLabel);
  // Stops the threads, also when batches given were not taken back.
  ~BlockConverters();
  BlockConverters(const BlockConverters&) = delete;
  BlockConverters& operator=(const BlockConverters&) = delete;

  // Gives a batch of copied blocks, its molecules numbered from
  // firstNumber.
  void give(BlockPipeline::Batch batch, std::int64_t firstNumber);
  // Gives a chunk, its molecules numbered from firstNumber; bytesRead is
  // how far the input had been read when it was cut.
  void give(MoleculeChunk chunk, std::int64_t firstNumber, std::uint64_t bytesRead);
  // The data lines of the oldest batch given and not taken back, once they
  // are done; memory running out on a converting thread comes out here.
  Lines takeOldest();
  // A chunk's text given back by a converting thread, empty with its
  // memory kept, for cutting the next chunk into: the same few buffers go
  // round rather than new memory for every chunk.
  std::string spareText();
  bool empty() const { return givenBytes_.empty(); }
  // The text bytes of the batches given and not taken back.
  std::size_t bytesGiven() const { return bytesGiven_; }
  std::size_t batchesGiven() const { return givenBytes_.size(); }

 private:
  // A batch of blocks, or a chunk when its text is not empty.
  struct Job {
    BlockPipeline::Batch batch;
    MoleculeChunk chunk;
    std::int64_t firstNumber = 0;
    Lines lines;
    std::exception_ptr failure;
    bool done = false;
  };

  void convert();
  void convertJob(Job& job);
  void giveJob(std::unique_ptr<Job> job, std::size_t bytes);

  const PropertySelection& selection_;
  std::string_view fileLabel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Job>> given_;  // in the order given
  std::deque<Job*> waiting_;                // given and not yet begun
  std::vector<std::string> spareTexts_;
  bool stopping_ = false;
  // The giving side's own account, touched by it alone.
  std::deque<std::size_t> givenBytes_;
  std::size_t bytesGiven_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace tabrix
