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

#include "driver/block_pipeline.h"
#include "table/column_table.h"

namespace tabrix {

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
  // The data lines of the oldest batch given and not taken back, once they
  // are done; memory running out on a converting thread comes out here.
  Lines takeOldest();
  bool empty() const { return givenBytes_.empty(); }
  // The text bytes of the batches given and not taken back.
  std::size_t bytesGiven() const { return bytesGiven_; }
  std::size_t batchesGiven() const { return givenBytes_.size(); }

 private:
  struct Job {
    BlockPipeline::Batch batch;
    std::int64_t firstNumber = 0;
    Lines lines;
    std::exception_ptr failure;
    bool done = false;
  };

  void convert();
  void convertJob(Job& job) const;

  const PropertySelection& selection_;
  std::string_view fileLabel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Job>> given_;  // in the order given
  std::deque<Job*> waiting_;                // given and not yet begun
  bool stopping_ = false;
  // The giving side's own account, touched by it alone.
  std::deque<std::size_t> givenBytes_;
  std::size_t bytesGiven_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace tabrix
