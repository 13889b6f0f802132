// Where the converted rows of every input go: each table takes its inputs'
// steps in their order, whatever thread made them and whenever. The oldest
// rows are written straight to the table; rows that are ahead of it wait
// in memory, and beyond the run's budget in a spill file. The sink numbers
// the rows (NUM counts the molecules of the whole table), completes the
// statuses that the blocks before a block decide (UnitJobs), takes back the
// rows of an aux file that failed, tells each input's messages in the order
// of the inputs, and gives each table its name, or leaves the old one, when
// its last input has ended.
//
// Memory that runs out never leaves the sink waiting for a step that will
// not come, nor a table that looks whole: a step it cannot keep, or an
// input that failed for want of memory (failForWantOfMemory), ends that
// input where its steps stop, with the message, its rows taken back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "memory_budget.h"
#include "output_step.h"
#include "pipeline/run_plan.h"
#include "pipeline/run_report.h"
#include "spill_store.h"
#include "system/replacement_file.h"
#include "table/table_head.h"
#include "thread_safety.h"
#include "unit_jobs.h"

namespace tabrix {

class OrderedSink {
 public:
  OrderedSink(const RunPlan& plan, TableHead head, RunReport& report, MemoryBudget& budget,
              SpillStore& spill);
  OrderedSink(const OrderedSink&) = delete;
  OrderedSink& operator=(const OrderedSink&) = delete;

  // Opens a table for writing, under a temporary name; the message when it
  // cannot be opened (the old table is then left as it is). openError: the
  // system's error of a table that could not be opened. Until it returns,
  // the sink is as it was.
  std::string open(std::size_t table, int& openError);
  // Closes a table opened for an input whose start is put off, leaving the
  // old one as it is; it is opened again when the input starts.
  void close(std::size_t table) noexcept;

  // Takes the next step of an input, in any order, and writes what is next.
  // False when the input has ended without it: it failed for want of
  // memory, and no further step of it is wanted.
  bool take(std::unique_ptr<OutputStep> step) noexcept;
  // Takes steps of one input, in their order, at once: false as for one.
  bool take(std::vector<std::unique_ptr<OutputStep>>& steps) noexcept;

  // The input failed for want of memory: it ends where its steps stop
  // coming, with the message, its rows taken back.
  void failForWantOfMemory(std::size_t input) noexcept;

  // The lowest input not yet written whole: its work is never held up, for
  // every table waits for it.
  std::size_t oldestUnsettled() const { return oldestUnsettled_.load(std::memory_order_acquire); }
  std::uint64_t rowsWritten() const { return rowsWritten_.load(std::memory_order_relaxed); }

  // Whether any input or table failed so far.
  bool anyFailed() const;
  // Whether a message could not be made or told for want of memory; the
  // run then ends with one that needs none.
  bool messageLost() const;
  // The jobs of the aux files that converted; once every table is settled.
  JobCounts jobCounts() const;

 private:
  using Key = std::pair<std::size_t, std::uint64_t>;  // input, number of the step

  // A step held back, its rows in memory or spilled.
  struct Held {
    std::unique_ptr<OutputStep> step;
    bool spilled = false;
    SpilledBytes where = {};
    std::size_t charged = 0;  // of the run's memory budget, while held
  };

  struct Table {
    std::size_t index = 0;            // in the plan's tables
    std::vector<std::size_t> inputs;  // in the order given
    std::size_t current = 0;          // of inputs, being written
    std::uint64_t nextStep = 0;
    std::map<Key, Held> held;
    bool writing = false;  // a thread writes the table now
    // Touched only by the thread that writes.
    ReplacementFile file;
    bool opened = false;
    bool headWritten = false;
    bool terminal = false;  // standard output, on a terminal
    std::uint64_t bytes = 0;  // written to the file
    std::int64_t rows = 0;    // written, those of failed aux files taken back
    bool writeFailed = false;
    // The aux file being written: where its rows began, whether it failed.
    std::uint64_t unitBytes = 0;
    std::int64_t unitRows = 0;
    bool unitFailed = false;
    // The input being written: where its rows began, and what was counted
    // before it, for an input that fails whole.
    std::uint64_t inputBytes = 0;
    std::int64_t inputRows = 0;
    int inputConverted = 0;
    JobCounts inputJobs;
    // A table that cannot be truncated (standard output, a FIFO) holds an
    // aux file's rows until it ends, so that it shows no row of one that
    // fails; but for a single aux file, whose rows go out as they come, so
    // that a filter of a stream without end gives its rows.
    bool holdsUnits = false;
    std::vector<Held> unitRowsHeld;
    std::size_t unitBytesInMemory = 0;  // of those rows, the ones not spilled
    UnitJobs unitJobs;
    JobCounts jobs;     // of the aux files converted
    int converted = 0;  // aux files converted, and failed
    int failed = 0;
    // What the step being written has to tell: failures and notes.
    std::vector<std::pair<bool, std::string>> told;
  };

  bool take(std::unique_ptr<OutputStep>* steps, std::size_t count) noexcept;
  // Keeps a step until its turn: in memory, or spilled when the budget is
  // spent and it is not the one the table waits for.
  void hold(Table& table, std::unique_ptr<OutputStep> step) TABRIX_REQUIRES(mutex_);
  // The thread that writes a table takes its next steps in order.
  // It lets go of the mutex while it writes.
  void writeInOrder(Table& table) noexcept TABRIX_REQUIRES(mutex_);
  // The input ends here for want of memory: its steps held are let go.
  void endForWantOfMemory(Table& table, std::size_t input) noexcept TABRIX_REQUIRES(mutex_);
  void write(Table& table, Held held);
  void writeRows(Table& table, const OutputStep& step);
  void writeBytes(Table& table, std::string_view bytes);
  // The rows with their marks completed: NUM counted on from base, and the
  // statuses of the rows that the blocks before decide.
  void writeMarked(Table& table, std::string_view rows, std::int64_t base,
                   const UnitJobs::Statuses& statuses);
  void endUnit(Table& table, const OutputStep& step);
  // The rows of the aux file being written are taken back; the system's
  // error when the table could not be truncated (it then stays as it was).
  int takeBackUnit(Table& table) noexcept;
  // The rows of the whole input being written are taken back, those of an
  // archive's members converted before too.
  int takeBackInput(Table& table) noexcept;
  // The table is truncated to its first bytes and rows; the system's error.
  int truncateTo(Table& table, std::uint64_t bytes, std::int64_t rows) noexcept;
  // The table's next input is written from here.
  void beginInput(Table& table) noexcept;
  void flushHeldUnit(Table& table);
  void settleTable(Table& table) noexcept;
  void failWrite(Table& table, int errorNumber);
  // The rows of a step held back, read back when they were spilled.
  bool restore(Held& held);
  static void say(Table& table, bool failure, std::string text) {
    table.told.emplace_back(failure, std::move(text));
  }

  // Messages, told in the order of the inputs.
  void tellTold(Table& table, std::size_t input) noexcept TABRIX_REQUIRES(mutex_);
  void tell(std::size_t input, bool failure, std::string text) noexcept TABRIX_REQUIRES(mutex_);
  void report(bool failure, std::string_view text) noexcept TABRIX_REQUIRES(mutex_);
  void settleInput(std::size_t input) noexcept TABRIX_REQUIRES(mutex_);

  const RunPlan& plan_;
  TableHead head_;
  RunReport& report_;
  MemoryBudget& budget_;
  SpillStore& spill_;
  mutable Mutex mutex_;
  std::vector<Table> tables_ TABRIX_GUARDED_BY(mutex_);
  // Messages of inputs after the oldest unsettled one, waiting their turn.
  std::map<std::size_t, std::vector<std::pair<bool, std::string>>> waiting_ TABRIX_GUARDED_BY(mutex_);
  // Of each input: whether it is written whole (or ended), and whether it
  // failed for want of memory; made at the start, so that marking one
  // needs no memory.
  std::vector<char> settled_ TABRIX_GUARDED_BY(mutex_);
  std::vector<char> outOfMemory_ TABRIX_GUARDED_BY(mutex_);
  std::atomic<std::size_t> oldestUnsettled_{0};
  std::atomic<std::uint64_t> rowsWritten_{0};
  bool anyFailed_ TABRIX_GUARDED_BY(mutex_) = false;
  bool messageLost_ TABRIX_GUARDED_BY(mutex_) = false;
};

}  // namespace tabrix
