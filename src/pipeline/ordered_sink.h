// Where the converted rows of every input go: each table takes its inputs'
// steps in their order, whatever thread made them and whenever. The oldest
// rows are written straight to the table; rows that are ahead of it wait
// in memory, and beyond the run's budget in a spill file. The sink numbers
// the rows (NUM counts the molecules of the whole table), follows the runs
// of KYRAL of each aux file from block to block (which decides the status
// of a job whose block ends where the next begins), takes back the rows of
// an aux file that failed, tells each input's messages in the order of the
// inputs, and gives each table its name, or leaves the old one, when its
// last input has ended.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "analysis/job_status.h"
#include "memory_budget.h"
#include "pipeline/run_plan.h"
#include "pipeline/run_report.h"
#include "rows_piece.h"
#include "spill_store.h"
#include "system/replacement_file.h"
#include "table/table_head.h"

namespace tabrix {

class OrderedSink {
 public:
  OrderedSink(const RunPlan& plan, TableHead head, RunReport& report, MemoryBudget& budget,
              SpillStore& spill);
  OrderedSink(const OrderedSink&) = delete;
  OrderedSink& operator=(const OrderedSink&) = delete;

  // Opens a table for writing, under a temporary name; the message when it
  // cannot be opened (the old table is then left as it is).
  // openError: the system's error of a table that could not be opened.
  std::string open(std::size_t table, int& openError);

  // Takes the next step of an input, in any order; writes what is next.
  void take(std::unique_ptr<RowsPiece> piece);

  // The lowest input not yet written whole: its work is never held up, for
  // every table waits for it.
  std::size_t oldestUnsettled() const { return oldestUnsettled_.load(std::memory_order_acquire); }
  std::uint64_t rowsWritten() const { return rowsWritten_.load(std::memory_order_relaxed); }
  std::size_t inputsSettled() const { return oldestUnsettled(); }

  // Whether any input or table failed so far.
  bool anyFailed() const;
  // The jobs of the aux files that converted; once every table is settled.
  JobCounts jobCounts() const;

 private:
  using Key = std::pair<std::size_t, std::uint64_t>;  // input, step

  // A piece held back, its rows in memory or spilled.
  struct Held {
    std::unique_ptr<RowsPiece> piece;
    bool spilled = false;
    SpilledBytes where = {};
    std::size_t charged = 0;  // of the run's memory budget, while held
  };

  // The kinds of warnings of jobs.
  enum JobWarning : std::size_t { CutOffJob, ErrorJob, JobsInOneBlock, kJobWarningKinds };

  struct Table {
    std::vector<std::size_t> inputs;  // in the order given
    std::size_t current = 0;          // of inputs, being written
    std::uint64_t nextStep = 0;
    std::map<Key, Held> held;
    bool writing = false;  // a thread writes the table now
    // Touched only by the thread that writes.
    ReplacementFile file;
    bool opened = false;
    bool headWritten = false;
    std::uint64_t bytes = 0;  // written to the file
    std::int64_t rows = 0;    // written, those of failed aux files taken back
    bool writeFailed = false;
    // The aux file being written: where its rows began, whether it failed.
    std::uint64_t unitBytes = 0;
    std::int64_t unitRows = 0;
    bool unitFailed = false;
    // A table that cannot be cut back (standard output, a FIFO) holds an
    // aux file's rows until it ends, so that it shows no row of one that
    // fails; but for a single aux file, whose rows go out as they come, so
    // that a filter of a stream without end gives its rows.
    bool holdsUnits = false;
    std::vector<Held> unitRowsHeld;
    // The runs of KYRAL of the aux file being written, followed from block
    // to block, and whether a block of it came yet.
    RunFollower unitRun;
    bool unitSawBlock = false;
    // What the aux file's jobs have to tell, told when it ends: the first
    // few warnings of each kind, the counts, and the file's name.
    std::vector<std::string> unitJobWarnings;
    std::array<std::int64_t, kJobWarningKinds> unitJobWarningCounts{};
    JobCounts unitJobs;
    std::string unitLabel;
    JobCounts jobs;     // of the aux files converted
    int converted = 0;  // aux files converted, and failed
    int failed = 0;
    // What the step being written has to tell: failures and notes.
    std::vector<std::pair<bool, std::string>> told;
  };

  // The thread that writes a table takes its next steps in order.
  void writeInOrder(Table& table, std::unique_lock<std::mutex>& lock);
  void write(Table& table, Held held);
  using JobStatuses = std::vector<std::pair<std::int64_t, JobStatus>>;
  void writeRows(Table& table, const RowsPiece& piece);
  // What a row's job has to tell: molecule is its number in its aux file.
  void noteJob(Table& table, const RowsPiece& piece, const JobNote& note, std::int64_t molecule,
               JobStatus status);
  void writeBytes(Table& table, std::string_view bytes);
  // The rows with their marks completed: NUM counted on from base, and the
  // statuses of the rows that the blocks before decide.
  void writeMarked(Table& table, std::string_view rows, std::int64_t base,
                   const JobStatuses& statuses);
  void endUnit(Table& table, const RowsPiece& piece);
  void flushHeldUnit(Table& table);
  void settleTable(Table& table);
  void failWrite(Table& table, int errorNumber);
  // The rows of a piece held back, read back when they were spilled.
  bool restore(Held& held);
  static void say(Table& table, bool failure, std::string text) {
    table.told.emplace_back(failure, std::move(text));
  }

  // Messages, told in the order of the inputs (under mutex_).
  void tell(std::size_t input, bool failure, std::string text);
  void settleInput(std::size_t input);
  void tellReady();

  const RunPlan& plan_;
  TableHead head_;
  RunReport& report_;
  MemoryBudget& budget_;
  SpillStore& spill_;
  mutable std::mutex mutex_;
  std::vector<Table> tables_;
  // Messages of inputs after the oldest unsettled one, waiting their turn.
  std::map<std::size_t, std::vector<std::pair<bool, std::string>>> waiting_;
  std::vector<bool> settled_;
  std::atomic<std::size_t> oldestUnsettled_{0};
  std::atomic<std::uint64_t> rowsWritten_{0};
  bool anyFailed_ = false;
};

}  // namespace tabrix
