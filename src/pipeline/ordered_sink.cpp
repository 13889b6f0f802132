#include "ordered_sink.h"

#include <cerrno>
#include <cstring>

#include "pipeline/messages.h"
#include "system/file_handle.h"
#include "system/process_signals.h"
#include "system/system_errors.h"
#include "table/cell_format.h"

namespace tabrix {
namespace {

// Bytes go to a table in pieces of about this size.
constexpr std::size_t kWritePiece = std::size_t{1} << 16;
// Of the jobs of one aux file that have a warning of a kind, the first few
// are told one by one, the rest in a count.
constexpr std::int64_t kJobWarningsTold = 5;

std::string tableMessage(std::string_view message, const PlannedTable& table,
                         std::string_view reason = {}) {
  return messages::fill(message, {.table = table.name, .reason = reason});
}

}  // namespace

OrderedSink::OrderedSink(const RunPlan& plan, TableHead head, RunReport& report,
                         MemoryBudget& budget, SpillStore& spill)
    : plan_(plan), head_(std::move(head)), report_(report), budget_(budget), spill_(spill),
      tables_(plan.tables.size()), settled_(plan.inputs.size(), false) {
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) tables_[plan.inputs[i].table].inputs.push_back(i);
}

std::string OrderedSink::open(std::size_t index, int& openError) {
  const PlannedTable& planned = plan_.tables[index];
  ReplacementFile file;
  openError = 0;
  if (planned.standardOutput) {
    file = ReplacementFile::standardOutput();
  } else {
    int& error = openError;
    file = ReplacementFile::open(planned.name, error);
    switch (classifyOpenError(error)) {
      case OpenFailure::None:
        break;
      case OpenFailure::General:
        return tableMessage(messages::kTableInUse, planned);
      case OpenFailure::Listed:
        return tableMessage(messages::kTableCannotOpen, planned, systemErrorText(error));
    }
  }
  // A head that a table without a row has too is written at once.
  int error = 0;
  if (head_.evenWithoutRows && !writeAll(file.descriptor(), head_.lines, error)) {
    if (planned.standardOutput && isBrokenPipe(error)) endAfterBrokenPipe();
    file.discard();
    return tableMessage(messages::kTableWriteFailed, planned, systemErrorText(error));
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  Table& table = tables_[index];
  table.file = std::move(file);
  table.opened = true;
  table.headWritten = head_.evenWithoutRows;
  table.bytes = head_.evenWithoutRows ? head_.lines.size() : 0;
  table.unitBytes = table.bytes;
  table.holdsUnits = !table.file.seekable() && table.inputs.size() > 1;
  return {};
}

bool OrderedSink::anyFailed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return anyFailed_;
}

JobCounts OrderedSink::jobCounts() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  JobCounts counts;
  for (const Table& table : tables_) counts += table.jobs;
  return counts;
}

void OrderedSink::take(std::unique_ptr<RowsPiece> piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  Table& table = tables_[plan_.inputs[piece->input].table];
  const Key key{piece->input, piece->step};
  Held held;
  held.piece = std::move(piece);
  if (!table.writing && key == Key{table.inputs[table.current], table.nextStep}) {
    table.writing = true;
    table.held.emplace(key, std::move(held));
    writeInOrder(table, lock);
    return;
  }
  // Ahead of the table: kept in memory while the budget allows, else in the
  // spill file; where no spill file can be made, in memory all the same,
  // and the run starts no new work until the writer catches up.
  std::string& rows = held.piece->rows;
  if (!rows.empty() && budget_.exhausted() && spill_.keep(rows, held.where)) {
    held.spilled = true;
    std::string().swap(rows);
  } else {
    held.charged = rows.size();
    budget_.take(held.charged);
  }
  table.held.emplace(key, std::move(held));
}

void OrderedSink::writeInOrder(Table& table, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    const std::size_t input = table.inputs[table.current];
    const auto next = table.held.find(Key{input, table.nextStep});
    if (next == table.held.end()) break;
    Held held = std::move(next->second);
    table.held.erase(next);
    budget_.giveBack(held.charged);
    const RowsPiece::Kind kind = held.piece->kind;
    lock.unlock();
    write(table, std::move(held));
    lock.lock();
    for (auto& [failure, text] : table.told) tell(input, failure, std::move(text));
    table.told.clear();
    ++table.nextStep;
    if (kind == RowsPiece::Kind::InputEnd) {
      settleInput(input);
      if (table.current + 1 == table.inputs.size()) break;
      ++table.current;
      table.nextStep = 0;
    }
  }
  table.writing = false;
}

bool OrderedSink::restore(Held& held) {
  return !held.spilled || spill_.readBack(held.where, held.piece->rows);
}

void OrderedSink::write(Table& table, Held held) {
  RowsPiece& piece = *held.piece;
  switch (piece.kind) {
    case RowsPiece::Kind::Rows:
      if (!piece.failure.empty()) {
        if (!table.unitFailed) say(table, true, std::move(piece.failure));
        table.unitFailed = true;
      }
      if (table.unitFailed) break;
      // The lines before the aux file's first block tell the run it
      // belongs to.
      if (!table.unitSawBlock) table.unitRun.before(piece.runLineBefore);
      if (piece.rowCount > 0) {
        table.unitSawBlock = true;
        if (piece.member && !table.file.seekable()) table.holdsUnits = true;
        if (!restore(held)) {
          failWrite(table, EIO);
        } else {
          writeRows(table, piece);
        }
      }
      break;
    case RowsPiece::Kind::UnitEnd:
      endUnit(table, piece);
      break;
    case RowsPiece::Kind::InputEnd:
      if (piece.endsUnit || !piece.failure.empty()) endUnit(table, piece);
      if (table.current + 1 == table.inputs.size()) settleTable(table);
      break;
  }
  for (std::string& note : piece.notes) say(table, false, std::move(note));
}

void OrderedSink::writeRows(Table& table, const RowsPiece& piece) {
  // Each job's status, the runs followed from block to block: a row without
  // a note is a complete job that leaves the run as it was. The statuses
  // that the blocks before decide go to their cells.
  JobStatuses statuses;
  if (!piece.jobs.empty()) table.unitLabel = piece.label;
  for (const JobNote& note : piece.jobs) {
    const JobStatus status = table.unitRun.next(note.ending);
    if (note.ending.end == BlockEnd::NextBlock) statuses.emplace_back(note.row, status);
    noteJob(table, piece, note, table.rows - table.unitRows + note.row, status);
  }
  if (piece.marked) {
    writeMarked(table, piece.rows, table.rows, statuses);
  } else {
    writeBytes(table, piece.rows);
  }
  table.rows += piece.rowCount;
  rowsWritten_.fetch_add(static_cast<std::uint64_t>(piece.rowCount), std::memory_order_relaxed);
}

void OrderedSink::noteJob(Table& table, const RowsPiece& piece, const JobNote& note,
                          std::int64_t molecule, JobStatus status) {
  const std::string number = std::to_string(molecule);
  const auto warn = [&](JobWarning kind, std::string_view message, std::string_view text) {
    if (table.unitJobWarningCounts[kind]++ < kJobWarningsTold) {
      table.unitJobWarnings.push_back(
          messages::fill(message, {.file = piece.label, .line = number, .text = text}));
    }
  };
  if (status == JobStatus::CutOff) {
    ++table.unitJobs.cutOff;
    warn(CutOffJob, messages::kCutOffJob, {});
  } else if (status == JobStatus::Error) {
    ++table.unitJobs.errors;
    warn(ErrorJob, messages::kErrorJob, note.errorMessage);
  }
  if (note.ending.jobs > 1) {
    table.unitJobs.withoutRow += static_cast<std::int64_t>(note.ending.jobs - 1);
    warn(JobsInOneBlock, messages::kJobsInOneBlock, std::to_string(note.ending.jobs));
  }
}

void OrderedSink::writeMarked(Table& table, std::string_view rows, std::int64_t base,
                              const JobStatuses& statuses) {
  std::string out;
  out.reserve(std::min(rows.size() + 64, kWritePiece + 64));
  std::size_t nextStatus = 0;
  while (!rows.empty()) {
    const std::size_t mark = rows.find('\0');
    if (mark == std::string_view::npos) {
      out += rows;
      break;
    }
    out += rows.substr(0, mark);
    const std::size_t close = rows.find('\0', mark + 1);
    const bool status = rows[mark + 1] == 'S';
    std::int64_t number = 0;
    for (std::size_t i = mark + (status ? 2 : 1); i < close; ++i) number = number * 10 + (rows[i] - '0');
    if (status) {
      // The marks stand in row order, as the statuses do.
      while (nextStatus < statuses.size() && statuses[nextStatus].first < number) ++nextStatus;
      const JobStatus decided = nextStatus < statuses.size() && statuses[nextStatus].first == number
                                    ? statuses[nextStatus].second
                                    : JobStatus::CutOff;
      appendTextCell(out, jobStatusText(decided), plan_.format);
    } else {
      appendIntCell(out, base + number);
    }
    rows.remove_prefix(close + 1);
    if (out.size() >= kWritePiece) {
      writeBytes(table, out);
      out.clear();
    }
  }
  writeBytes(table, out);
}

void OrderedSink::writeBytes(Table& table, std::string_view bytes) {
  if (bytes.empty() || table.writeFailed) return;
  if (table.holdsUnits) {
    // Kept until the aux file ends: a table that cannot be cut back shows
    // no row of an aux file that fails.
    Held part;
    part.piece = std::make_unique<RowsPiece>();
    if (budget_.exhausted() && spill_.keep(bytes, part.where)) {
      part.spilled = true;
    } else {
      part.piece->rows.assign(bytes);
      part.charged = bytes.size();
      budget_.take(part.charged);
    }
    table.unitRowsHeld.push_back(std::move(part));
    return;
  }
  int error = 0;
  if (!table.headWritten) {
    // The head comes with the table's first row.
    table.headWritten = true;
    if (!writeAll(table.file.descriptor(), head_.lines, error)) return failWrite(table, error);
    table.bytes += head_.lines.size();
  }
  if (!writeAll(table.file.descriptor(), bytes, error)) return failWrite(table, error);
  table.bytes += bytes.size();
}

void OrderedSink::flushHeldUnit(Table& table) {
  std::vector<Held> parts = std::move(table.unitRowsHeld);
  table.unitRowsHeld.clear();
  table.holdsUnits = false;
  for (Held& part : parts) {
    budget_.giveBack(part.charged);
    if (table.writeFailed) continue;
    if (!restore(part)) {
      failWrite(table, EIO);
      continue;
    }
    writeBytes(table, part.piece->rows);
  }
  table.holdsUnits = !table.file.seekable() && table.inputs.size() > 1;
}

void OrderedSink::endUnit(Table& table, const RowsPiece& piece) {
  if (!piece.failure.empty() && !table.unitFailed) say(table, true, piece.failure);
  const bool failed = table.unitFailed || !piece.failure.empty();
  if (failed) {
    // The rows of an aux file that failed are taken back: the table holds
    // only aux files read whole.
    for (Held& part : table.unitRowsHeld) budget_.giveBack(part.charged);
    table.unitRowsHeld.clear();
    if (table.file.seekable() && table.bytes > table.unitBytes && !table.writeFailed) {
      if (const int error = table.file.truncate(table.unitBytes); error != 0) {
        failWrite(table, error);
      }
      table.bytes = table.unitBytes;
      if (table.bytes == 0 && !head_.evenWithoutRows) table.headWritten = false;
    }
    rowsWritten_.fetch_sub(static_cast<std::uint64_t>(table.rows - table.unitRows),
                           std::memory_order_relaxed);
    table.rows = table.unitRows;
    ++table.failed;
  } else {
    if (table.rows == table.unitRows && !piece.whenNoRow.empty()) say(table, false, piece.whenNoRow);
    for (std::string& warning : table.unitJobWarnings) say(table, false, std::move(warning));
    constexpr std::array<std::string_view, kJobWarningKinds> kMore = {
        messages::kMoreCutOffJobs, messages::kMoreErrorJobs, messages::kMoreJobsInOneBlock};
    for (std::size_t kind = 0; kind < kJobWarningKinds; ++kind) {
      if (table.unitJobWarningCounts[kind] <= kJobWarningsTold) continue;
      say(table, false,
          messages::fill(kMore[kind],
                         {.file = table.unitLabel,
                          .line = std::to_string(table.unitJobWarningCounts[kind] - kJobWarningsTold)}));
    }
    if (!table.unitRowsHeld.empty()) flushHeldUnit(table);
    table.unitJobs.jobs = table.rows - table.unitRows + table.unitJobs.withoutRow;
    table.jobs += table.unitJobs;
    ++table.converted;
  }
  table.unitBytes = table.bytes;
  table.unitRows = table.rows;
  table.unitFailed = false;
  table.unitRun = {};
  table.unitSawBlock = false;
  table.unitJobWarnings.clear();
  table.unitJobWarningCounts = {};
  table.unitJobs = {};
  table.unitLabel.clear();
}

void OrderedSink::settleTable(Table& table) {
  if (!table.opened) return;
  const PlannedTable& planned = plan_.tables[static_cast<std::size_t>(&table - tables_.data())];
  // A table of aux files that all failed is left as it was.
  if (table.writeFailed || (table.failed > 0 && table.converted == 0)) {
    table.file.discard();
    return;
  }
  if (const int error = table.file.commit(); error != 0) {
    say(table, true, tableMessage(messages::kTableWriteFailed, planned, systemErrorText(error)));
  }
}

void OrderedSink::failWrite(Table& table, int errorNumber) {
  const PlannedTable& planned = plan_.tables[static_cast<std::size_t>(&table - tables_.data())];
  if (planned.standardOutput && isBrokenPipe(errorNumber)) endAfterBrokenPipe();
  if (table.writeFailed) return;
  table.writeFailed = true;
  say(table, true, tableMessage(messages::kTableWriteFailed, planned, systemErrorText(errorNumber)));
}

void OrderedSink::tell(std::size_t input, bool failure, std::string text) {
  anyFailed_ = anyFailed_ || failure;
  if (input == oldestUnsettled_.load(std::memory_order_relaxed)) {
    if (failure) {
      report_.failure(text);
    } else {
      report_.note(text);
    }
    return;
  }
  waiting_[input].emplace_back(failure, std::move(text));
}

void OrderedSink::settleInput(std::size_t input) {
  settled_[input] = true;
  std::size_t oldest = oldestUnsettled_.load(std::memory_order_relaxed);
  while (oldest < settled_.size()) {
    if (const auto waiting = waiting_.find(oldest); waiting != waiting_.end()) {
      for (const auto& [failure, text] : waiting->second) {
        if (failure) {
          report_.failure(text);
        } else {
          report_.note(text);
        }
      }
      waiting_.erase(waiting);
    }
    if (!settled_[oldest]) break;
    ++oldest;
  }
  oldestUnsettled_.store(oldest, std::memory_order_release);
}

}  // namespace tabrix
