#include "ordered_sink.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <new>

#include "pipeline/messages.h"
#include "system/file_handle.h"
#include "system/process_signals.h"
#include "system/system_errors.h"
#include "system/terminal.h"
#include "table/cell_format.h"
#include "table/terminal_text.h"

namespace tabrix {
namespace {

// Bytes go to a table in writes of about this size.
constexpr std::size_t kWriteBytes = std::size_t{1} << 16;
// Steps of an input written under one letting go of the sink's lock, at
// most.
constexpr std::size_t kStepsWrittenAtOnce = 16;
// The rows of an aux file that a table holds until it ends stay in memory
// up to this many bytes; the rest go to the spill file, as they would go
// to a table file, so that memory does not grow with the aux file.
constexpr std::size_t kUnitBytesInMemory = std::size_t{1} << 20;

std::string tableMessage(std::string_view message, const PlannedTable& table,
                         std::string_view reason = {}) {
  return messages::fill(message, {.table = table.name, .reason = reason});
}

}  // namespace

OrderedSink::OrderedSink(const RunPlan& plan, TableHead head, RunReport& report,
                         MemoryBudget& budget, SpillStore& spill)
    : plan_(plan), head_(std::move(head)), report_(report), budget_(budget), spill_(spill) {
  const MutexLock lock(mutex_);
  tables_.resize(plan.tables.size());
  for (std::size_t i = 0; i < tables_.size(); ++i) tables_[i].index = i;
  settled_.assign(plan.inputs.size(), 0);
  outOfMemory_.assign(plan.inputs.size(), 0);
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
  const MutexLock lock(mutex_);
  Table& table = tables_[index];
  table.file = std::move(file);
  table.opened = true;
  table.terminal = planned.standardOutput && isTerminal(stdout);
  table.headWritten = head_.evenWithoutRows;
  table.bytes = head_.evenWithoutRows ? head_.lines.size() : 0;
  table.unitBytes = table.bytes;
  beginInput(table);
  table.holdsUnits = !table.file.seekable() && table.inputs.size() > 1;
  return {};
}

void OrderedSink::close(std::size_t index) noexcept {
  const MutexLock lock(mutex_);
  Table& table = tables_[index];
  table.file.discard();
  table.opened = false;
}

bool OrderedSink::anyFailed() const {
  const MutexLock lock(mutex_);
  return anyFailed_;
}

bool OrderedSink::messageLost() const {
  const MutexLock lock(mutex_);
  return messageLost_;
}

JobCounts OrderedSink::jobCounts() const {
  const MutexLock lock(mutex_);
  JobCounts counts;
  for (const Table& table : tables_) counts += table.jobs;
  return counts;
}

bool OrderedSink::take(std::unique_ptr<OutputStep> step) noexcept {
  return take(&step, 1);
}

bool OrderedSink::take(std::vector<std::unique_ptr<OutputStep>>& steps) noexcept {
  return steps.empty() || take(steps.data(), steps.size());
}

bool OrderedSink::take(std::unique_ptr<OutputStep>* steps, std::size_t count) noexcept {
  const MutexLock lock(mutex_);
  const std::size_t input = steps[0]->input;
  // A step of an input that has ended already: one that failed for want of
  // memory while other steps of it were being made.
  if (settled_[input] != 0 || outOfMemory_[input] != 0) return false;
  Table& table = tables_[plan_.inputs[input].table];
  try {
    for (std::size_t i = 0; i < count; ++i) hold(table, std::move(steps[i]));
  } catch (const std::bad_alloc&) {
    // A step cannot be kept: its input ends where its steps stop.
    outOfMemory_[input] = 1;
    anyFailed_ = true;
  }
  if (!table.writing) writeInOrder(table);
  return outOfMemory_[input] == 0;
}

void OrderedSink::failForWantOfMemory(std::size_t input) noexcept {
  const MutexLock lock(mutex_);
  if (settled_[input] != 0) return;
  outOfMemory_[input] = 1;
  anyFailed_ = true;
  Table& table = tables_[plan_.inputs[input].table];
  if (!table.writing) writeInOrder(table);
}

// What a step held ahead of the table takes besides its rows: itself, its
// texts and its place among the steps held. Thousands of small aux files
// ahead of a slow one hold little but this.
std::size_t memoryBesidesRows(const OutputStep& step) {
  constexpr std::size_t kPlaceHeld = 64;
  std::size_t bytes = sizeof(OutputStep) + kPlaceHeld + step.label.capacity() +
                      step.failure.capacity() + step.whenNoRow.capacity() +
                      step.jobs.capacity() * sizeof(JobNote);
  for (const std::string& note : step.notes) bytes += sizeof(std::string) + note.capacity();
  return bytes;
}

void OrderedSink::hold(Table& table, std::unique_ptr<OutputStep> step) {
  const Key key{step->input, step->number};
  Held held;
  held.step = std::move(step);
  // Ahead of the table: kept in memory while the budget allows, else in the
  // spill file; where no spill file can be made, in memory all the same,
  // and the run starts no new work until the writer catches up.
  const bool next = key == Key{table.inputs[table.current], table.nextStep};
  std::string& rows = held.step->rows;
  if (!next && !rows.empty() && budget_.exhausted() && spill_.keep(rows, held.where)) {
    held.spilled = true;
    std::string().swap(rows);
    held.charged = memoryBesidesRows(*held.step);
  } else if (!next) {
    held.charged = rows.size() + memoryBesidesRows(*held.step);
  }
  const std::size_t charged = held.charged;
  table.held.emplace(key, std::move(held));
  budget_.charge(charged);
}

void OrderedSink::writeInOrder(Table& table) noexcept {
  table.writing = true;
  for (;;) {
    const std::size_t input = table.inputs[table.current];
    const auto next = table.held.find(Key{input, table.nextStep});
    if (outOfMemory_[input] != 0 || next == table.held.end()) {
      if (outOfMemory_[input] == 0) break;
      // The input failed for want of memory: it ends here, whatever of it
      // is still to come.
      endForWantOfMemory(table, input);
      if (table.current + 1 == table.inputs.size()) break;
      ++table.current;
      table.nextStep = 0;
      beginInput(table);
      continue;
    }
    // The input's steps held in order from here are written in one go, up
    // to its end: the lock is let go once for them (an aux file of a few
    // rows gives its rows and its end at once).
    std::array<Held, kStepsWrittenAtOnce> steps;
    std::size_t count = 0;
    OutputStep::Kind kind = OutputStep::Kind::Rows;
    auto at = next;
    do {
      steps[count] = std::move(at->second);
      table.held.erase(at);
      budget_.release(steps[count].charged);
      kind = steps[count++].step->kind;
      if (kind == OutputStep::Kind::InputEnd || count == steps.size()) break;
      at = table.held.find(Key{input, table.nextStep + count});
    } while (at != table.held.end());
    mutex_.unlock();
    std::size_t written = 0;
    try {
      for (; written < count; ++written) write(table, std::move(steps[written]));
    } catch (const std::bad_alloc&) {
      // The steps after it are let go with the array.
    }
    mutex_.lock();
    tellTold(table, input);
    table.nextStep += count;
    if (written < count) {
      // The input ends here, its rows taken back: its next step is missing
      // to the writer from now on.
      outOfMemory_[input] = 1;
      anyFailed_ = true;
      continue;
    }
    if (kind == OutputStep::Kind::InputEnd) {
      settleInput(input);
      if (table.current + 1 == table.inputs.size()) break;
      ++table.current;
      table.nextStep = 0;
      beginInput(table);
    }
  }
  table.writing = false;
}

void OrderedSink::endForWantOfMemory(Table& table, std::size_t input) noexcept {
  for (auto held = table.held.lower_bound(Key{input, 0});
       held != table.held.end() && held->first.first == input;) {
    budget_.release(held->second.charged);
    held = table.held.erase(held);
  }
  mutex_.unlock();
  // The whole input is taken back: a run short of memory gives no part of
  // it.
  const int error = takeBackInput(table);
  try {
    say(table, true, messages::fill(messages::kOutOfMemory, {.file = plan_.inputs[input].name}));
    if (error != 0) failWrite(table, error);
  } catch (const std::bad_alloc&) {
    // No message can be made: the failure is told without one.
    table.writeFailed = table.writeFailed || error != 0;
    mutex_.lock();
    messageLost_ = true;
    anyFailed_ = true;
    mutex_.unlock();
  }
  if (table.current + 1 == table.inputs.size()) settleTable(table);
  mutex_.lock();
  tellTold(table, input);
  settleInput(input);
}

bool OrderedSink::restore(Held& held) {
  return !held.spilled || spill_.readBack(held.where, held.step->rows);
}

void OrderedSink::write(Table& table, Held held) {
  OutputStep& step = *held.step;
  switch (step.kind) {
    case OutputStep::Kind::Rows:
      if (!step.failure.empty()) {
        if (!table.unitFailed) say(table, true, std::move(step.failure));
        table.unitFailed = true;
      }
      if (table.unitFailed) break;
      if (step.rowCount > 0 && step.member && !table.file.seekable()) table.holdsUnits = true;
      if (!restore(held)) {
        failWrite(table, EIO);
      } else {
        writeRows(table, step);
      }
      break;
    case OutputStep::Kind::UnitEnd:
      endUnit(table, step);
      break;
    case OutputStep::Kind::InputEnd:
      if (step.endsUnit || !step.failure.empty()) endUnit(table, step);
      if (table.current + 1 == table.inputs.size()) settleTable(table);
      break;
  }
  for (std::string& note : step.notes) say(table, false, std::move(note));
}

void OrderedSink::writeRows(Table& table, const OutputStep& step) {
  const UnitJobs::Statuses statuses = table.unitJobs.take(step, table.rows - table.unitRows);
  if (step.rowCount == 0) return;
  if (step.marked) {
    writeMarked(table, step.rows, table.rows, statuses);
  } else {
    writeBytes(table, step.rows);
  }
  table.rows += step.rowCount;
  rowsWritten_.fetch_add(static_cast<std::uint64_t>(step.rowCount), std::memory_order_relaxed);
}

void OrderedSink::writeMarked(Table& table, std::string_view rows, std::int64_t base,
                              const UnitJobs::Statuses& statuses) {
  std::string out;
  out.reserve(std::min(rows.size() + 64, kWriteBytes + 64));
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
    for (std::size_t i = mark + (status ? 2 : 1); i < close; ++i) {
      number = number * 10 + (rows[i] - '0');
    }
    if (status) {
      // The marks stand in row order, as the statuses do.
      while (nextStatus < statuses.size() && statuses[nextStatus].first < number) ++nextStatus;
      const bool found = nextStatus < statuses.size() && statuses[nextStatus].first == number;
      const JobStatus decided = found ? statuses[nextStatus].second : JobStatus::CutOff;
      appendTextCell(out, jobStatusText(decided), plan_.format);
    } else {
      appendIntCell(out, base + number);
    }
    rows.remove_prefix(close + 1);
    if (out.size() >= kWriteBytes) {
      writeBytes(table, out);
      out.clear();
    }
  }
  writeBytes(table, out);
}

void OrderedSink::writeBytes(Table& table, std::string_view bytes) {
  if (bytes.empty() || table.writeFailed) return;
  if (table.holdsUnits) {
    // Kept until the aux file ends: a table that cannot be truncated shows
    // no row of an aux file that fails.
    Held part;
    part.step = std::make_unique<OutputStep>();
    const bool spill = budget_.exhausted() || table.unitBytesInMemory >= kUnitBytesInMemory;
    if (spill && spill_.keep(bytes, part.where)) {
      part.spilled = true;
    } else {
      part.step->rows.assign(bytes);
      part.charged = bytes.size();
      table.unitBytesInMemory += bytes.size();
    }
    table.unitRowsHeld.push_back(std::move(part));
    budget_.charge(table.unitRowsHeld.back().charged);
    return;
  }
  int error = 0;
  if (!table.headWritten) {
    // The head comes with the table's first row.
    table.headWritten = true;
    if (!writeAll(table.file.descriptor(), head_.lines, error)) return failWrite(table, error);
    table.bytes += head_.lines.size();
  }
  // On a terminal a cell's control characters (an ESC in a title) are
  // shown escaped, as messages show them; a file or a pipe gets the bytes
  // as they stand.
  const std::string escaped = table.terminal ? escapedText(bytes, "\t\r\n") : std::string();
  const std::string_view out = table.terminal ? std::string_view(escaped) : bytes;
  if (!writeAll(table.file.descriptor(), out, error)) return failWrite(table, error);
  table.bytes += out.size();
}

void OrderedSink::flushHeldUnit(Table& table) {
  std::vector<Held> parts = std::move(table.unitRowsHeld);
  table.unitRowsHeld.clear();
  table.unitBytesInMemory = 0;
  table.holdsUnits = false;
  for (Held& part : parts) {
    budget_.release(part.charged);
    part.charged = 0;
    if (table.writeFailed) continue;
    if (!restore(part)) {
      failWrite(table, EIO);
      continue;
    }
    writeBytes(table, part.step->rows);
    part.step.reset();  // a part read back from the spill file goes once written
  }
  table.holdsUnits = !table.file.seekable() && table.inputs.size() > 1;
}

void OrderedSink::endUnit(Table& table, const OutputStep& step) {
  if (!step.failure.empty() && !table.unitFailed) say(table, true, step.failure);
  if (table.unitFailed || !step.failure.empty()) {
    if (const int error = takeBackUnit(table); error != 0) failWrite(table, error);
    return;
  }
  if (table.rows == table.unitRows && !step.whenNoRow.empty()) say(table, false, step.whenNoRow);
  for (std::string& warning : table.unitJobs.warnings()) say(table, false, std::move(warning));
  if (!table.unitRowsHeld.empty()) flushHeldUnit(table);
  table.jobs += table.unitJobs.counts(table.rows - table.unitRows);
  ++table.converted;
  table.unitBytes = table.bytes;
  table.unitRows = table.rows;
  table.unitJobs = {};
}

int OrderedSink::takeBackUnit(Table& table) noexcept {
  // The rows of an aux file that failed are taken back: the table holds
  // only aux files read whole.
  for (Held& part : table.unitRowsHeld) budget_.release(part.charged);
  table.unitRowsHeld.clear();
  table.unitBytesInMemory = 0;
  const int error = truncateTo(table, table.unitBytes, table.unitRows);
  ++table.failed;
  table.unitFailed = false;
  table.unitJobs = {};
  return error;
}

int OrderedSink::takeBackInput(Table& table) noexcept {
  int error = takeBackUnit(table);
  if (error == 0) error = truncateTo(table, table.inputBytes, table.inputRows);
  table.unitRows = table.rows;
  table.converted = table.inputConverted;
  table.jobs = table.inputJobs;
  return error;
}

int OrderedSink::truncateTo(Table& table, std::uint64_t bytes, std::int64_t rows) noexcept {
  int error = 0;
  if (table.file.seekable() && table.bytes > bytes && !table.writeFailed) {
    // A table that cannot be truncated can no longer be trusted: it stays as
    // it was.
    error = table.file.truncate(bytes);
    if (error != 0) table.writeFailed = true;
    table.bytes = bytes;
    if (table.bytes == 0 && !head_.evenWithoutRows) table.headWritten = false;
  }
  rowsWritten_.fetch_sub(static_cast<std::uint64_t>(table.rows - rows), std::memory_order_relaxed);
  table.rows = rows;
  table.unitBytes = table.bytes;
  return error;
}

void OrderedSink::beginInput(Table& table) noexcept {
  table.inputBytes = table.bytes;
  table.inputRows = table.rows;
  table.inputConverted = table.converted;
  table.inputJobs = table.jobs;
}

void OrderedSink::settleTable(Table& table) noexcept {
  if (!table.opened) return;
  // A table of aux files that all failed is left as it was.
  if (table.writeFailed || (table.failed > 0 && table.converted == 0)) {
    table.file.discard();
    return;
  }
  const int error = table.file.commit();
  if (error == 0) return;
  try {
    say(table, true, tableMessage(messages::kTableWriteFailed, plan_.tables[table.index],
                                  systemErrorText(error)));
  } catch (const std::bad_alloc&) {
    // Told as a failure without its message when the step's are told.
    table.writeFailed = true;
  }
}

void OrderedSink::failWrite(Table& table, int errorNumber) {
  const PlannedTable& planned = plan_.tables[table.index];
  if (planned.standardOutput && isBrokenPipe(errorNumber)) endAfterBrokenPipe();
  if (table.writeFailed) return;
  table.writeFailed = true;
  say(table, true, tableMessage(messages::kTableWriteFailed, planned, systemErrorText(errorNumber)));
}

void OrderedSink::tellTold(Table& table, std::size_t input) noexcept {
  for (auto& [failure, text] : table.told) tell(input, failure, std::move(text));
  table.told.clear();
  if (table.writeFailed && !anyFailed_) {
    // A failure whose message could not be made.
    anyFailed_ = true;
    messageLost_ = true;
  }
}

void OrderedSink::tell(std::size_t input, bool failure, std::string text) noexcept {
  anyFailed_ = anyFailed_ || failure;
  if (input == oldestUnsettled_.load(std::memory_order_relaxed)) return report(failure, text);
  try {
    waiting_[input].emplace_back(failure, std::move(text));
  } catch (const std::bad_alloc&) {
    messageLost_ = true;
  }
}

void OrderedSink::report(bool failure, std::string_view text) noexcept {
  try {
    if (failure) {
      report_.failure(text);
    } else {
      report_.note(text);
    }
  } catch (const std::bad_alloc&) {
    messageLost_ = messageLost_ || failure;
  }
}

void OrderedSink::settleInput(std::size_t input) noexcept {
  settled_[input] = 1;
  std::size_t oldest = oldestUnsettled_.load(std::memory_order_relaxed);
  while (oldest < settled_.size()) {
    if (const auto waiting = waiting_.find(oldest); waiting != waiting_.end()) {
      for (const auto& [failure, text] : waiting->second) report(failure, text);
      waiting_.erase(waiting);
    }
    if (settled_[oldest] == 0) break;
    ++oldest;
  }
  oldestUnsettled_.store(oldest, std::memory_order_release);
}

}  // namespace tabrix
