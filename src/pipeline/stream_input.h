// A stream being converted: a pipe, a compressed file or an archive of aux
// files, read front to back by one thread at a time, what was read split
// into chunks of whole molecule blocks by one thread at a time, and each
// chunk converted on any thread. The reads wait for their split in a short
// queue; the state the tasks share is kept under the input's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory_budget.h"
#include "output_step.h"
#include "stream_reader.h"
#include "stream_splitter.h"
#include "thread_safety.h"

namespace tabrix {

class StreamInput {
 public:
  // A step of the stream as a split gives it: a chunk of the aux file
  // label (member: of an archive), or the end of an aux file.
  struct SplitStep {
    StreamChunk chunk;
    std::string label;
    bool member = false;
    std::unique_ptr<OutputStep> end;  // set for an end
  };

  // Where a split puts its steps, in the stream's order: a large chunk
  // alone, and the small chunks and ends gathered, many at once, so that
  // an archive of thousands of small aux files is converted in tasks worth
  // handing to another thread.
  class SplitOutput {
   public:
    virtual ~SplitOutput() = default;
    virtual void chunk(StreamChunk chunk, std::string_view label, bool member) = 0;
    // Takes the steps, leaving steps empty.
    virtual void gathered(std::vector<SplitStep>& steps, std::size_t bytes) = 0;
  };

  struct Settings {
    std::size_t readBytes = 0;   // read at a time
    std::size_t chunkBytes = 0;  // of a chunk, about
    std::size_t largeBlockBytes = 0;  // of a block held in memory, at most
    // A pipe, a FIFO or a terminal, whose reads may wait long: descriptor
    // is the file's.
    bool mayWait = false;
    int descriptor = -1;
  };

  // name: the input as the user named it; charge: the memory its
  // decompressor holds, released when the input closes.
  StreamInput(std::size_t index, std::string name, InputSource source,
              const Settings& settings, BudgetCharge charge);
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;

  std::size_t index() const { return index_; }

  // Whether a read is wanted: none is running, and the reads and chunks
  // waiting are few (chunksAhead: how many chunks may wait).
  bool readWanted(std::uint64_t chunksAhead) const TABRIX_EXCLUDES(mutex_);
  // Whether a split is wanted: none is running and reads wait for it;
  // unless eager, only for a backlog worth a thread of its own.
  bool splitWanted(bool eager) const TABRIX_EXCLUDES(mutex_);
  // Whether all the stream gave so far came in one read: a small file.
  bool small() const TABRIX_EXCLUDES(mutex_);
  // A read begins (the stream's first, as it opens).
  void startRead() TABRIX_EXCLUDES(mutex_);
  // A read, or a split, begins if one is wanted: true when it does. The
  // look and the start are one step, so that two threads never both begin.
  bool startReadIfWanted(std::uint64_t chunksAhead) TABRIX_EXCLUDES(mutex_);
  bool startSplitIfWanted(bool eager) TABRIX_EXCLUDES(mutex_);
  // The number of the stream's next step, of count steps numbered on.
  std::uint64_t numberSteps(std::uint64_t count) TABRIX_EXCLUDES(mutex_);
  // A chunk waits for its conversion, or its conversion ended.
  void chunkWaits() TABRIX_EXCLUDES(mutex_);
  void chunkEnded() TABRIX_EXCLUDES(mutex_);
  // The memory of a chunk converted, emptied, for the chunks split after
  // it: the chunks of a stream then take the same few buffers over and
  // over, wherever they are converted, rather than new ones from the
  // memory pool of whichever thread splits (whose pools would each keep
  // what they once held).
  void keepChunkMemory(std::string text) TABRIX_EXCLUDES(mutex_);
  // The input failed: it is read and split no further, and what was read
  // is let go. A read or a split that failed tells so itself, on its
  // thread.
  void fail() TABRIX_EXCLUDES(mutex_);
  void readFailed() TABRIX_EXCLUDES(mutex_);
  void splitFailed() TABRIX_EXCLUDES(mutex_);
    // Read to its end (or failed), and no read or split running.
  bool done() const TABRIX_EXCLUDES(mutex_);
  // The memory its decompressors hold, released once it is done.
  void releaseMemory() TABRIX_EXCLUDES(mutex_);

  // The task that reads on: the bytes of the input's file taken by the
  // read, for the run's progress. changed is set once the stream has moved
  // on, which cannot be undone. A larger stream is read on by the same
  // thread, its decoder's state in that core's caches, while reads are
  // wanted (chunksAhead as for readWanted; 0: not at all): readOn is then
  // set, and the next read begun, in the same step that ends this one, so
  // that no other thread takes it between. Its splits go to other threads:
  // splitOffered is set when the read made a split wanted that was not,
  // and reads on.
  std::uint64_t read(MemoryBudget& budget, bool& changed, std::uint64_t chunksAhead,
                     bool& readOn, bool& splitOffered) TABRIX_EXCLUDES(mutex_);
  // The task that splits what was read into chunks, their memory taken
  // from the chunks converted where it can be; what the split holds of a
  // block not yet whole is charged to budget. changed as for read.
  void split(SplitOutput& out, MemoryBudget& budget, bool& changed) TABRIX_EXCLUDES(mutex_);

 private:
  bool readWantedLocked(std::uint64_t chunksAhead) const TABRIX_REQUIRES(mutex_);
  bool splitWantedLocked(bool eager) const TABRIX_REQUIRES(mutex_);
  // Splits off the chunks that the bytes given make whole.
  void splitChunks(SplitOutput& out, std::string& spare);
  // A chunk split off: gathered when it is small, else given alone after
  // the steps gathered before it.
  void give(SplitOutput& out, StreamChunk chunk);
  // A compressed unit's blocks converted already, after the bytes given
  // before them.
  void takeConverted(SplitOutput& out, std::unique_ptr<UnitConversion::Converted> converted,
                     std::string& spare);
  void gather(SplitStep step);
  void giveGathered(SplitOutput& out);
  // The memory of a chunk converted, if spare has too little.
  void takeChunkMemory(std::string& spare) TABRIX_EXCLUDES(mutex_);
  // The end of an aux file: its last chunk, and its end step.
  void splitEnd(SplitOutput& out, StreamReader::Read& read, std::string& spare);

  mutable Mutex mutex_;
  const std::size_t index_;
  const Settings settings_;
  // Touched by the thread that reads only.
  StreamReader reader_;
  std::string readSpare_;  // memory for the next read
  std::uint64_t bytesCounted_ = 0;  // of the file, shown as progress
  bool pauseSeen_ = false;          // since the file last gave bytes
  // Touched by the thread that splits only.
  std::optional<StreamSplitter> splitter_;  // of the aux file being split
  std::string label_;
  bool member_ = false;
  std::vector<StreamReader::Read> beingSplit_;  // the reads being split
  std::vector<SplitStep> gathered_;  // small chunks and ends not given yet
  std::size_t gatheredBytes_ = 0;    // the memory of their text
  // A unit's converted blocks did not follow the bytes before them: the
  // aux file fails at its end, its bytes from there on passed over.
  bool unjoined_ = false;

  std::vector<StreamReader::Read> reads_ TABRIX_GUARDED_BY(mutex_);  // read and not yet split
  std::size_t bytesUnsplit_ TABRIX_GUARDED_BY(mutex_) = 0;           // their bytes
  std::size_t memoryUnsplit_ TABRIX_GUARDED_BY(mutex_) = 0;          // and their memory
  // Memory of reads split, for the next reads.
  std::vector<std::string> spareBytes_ TABRIX_GUARDED_BY(mutex_);
  std::vector<std::string> spareChunks_ TABRIX_GUARDED_BY(mutex_);
  std::uint64_t bytesGiven_ TABRIX_GUARDED_BY(mutex_) = 0;  // by the reads so far
  bool reading_ TABRIX_GUARDED_BY(mutex_) = false;
  bool splitting_ TABRIX_GUARDED_BY(mutex_) = false;
  bool readerDone_ TABRIX_GUARDED_BY(mutex_) = false;
  bool failed_ TABRIX_GUARDED_BY(mutex_) = false;
  // A stream that pauses has its whole blocks split off at once, so that
  // their rows do not wait for the chunk to fill; once for each pause.
  bool splitWhole_ TABRIX_GUARDED_BY(mutex_) = false;
  std::uint64_t nextStep_ TABRIX_GUARDED_BY(mutex_) = 0;
  std::uint64_t chunksWaiting_ TABRIX_GUARDED_BY(mutex_) = 0;  // split and not yet converted
  // Of the run's budget: what its decompressor and archive reader hold,
  // and what its archive member's decompressor holds.
  BudgetCharge charge_ TABRIX_GUARDED_BY(mutex_);
  BudgetCharge memberCharge_ TABRIX_GUARDED_BY(mutex_);
  BudgetCharge splitCharge_ TABRIX_GUARDED_BY(mutex_);  // the bytes the split holds
};

}  // namespace tabrix
