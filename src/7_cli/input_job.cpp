/*
 * Converts one input, a single aux file or an archive of them, into table rows and gathers the
 * result in a JobOutcome. The input is opened first, then its table is checked, and only then is
 * the content examined and sent down the aux or the archive path. In a combined run the rows stay
 * in a RowBuffer inside the outcome; otherwise they go to the input's own table, which is opened
 * and filled or discarded here but not put in place. Messages are collected as lines of the
 * outcome rather than printed.
 */
#include "cli/input_job.h"

#include <new>
#include <optional>

#include "cli/aux_conversion.h"
#include "cli/console.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/table_name.h"
#include "input/content_kind.h"
#include "system/file_handle.h"
#include "system/input_files.h"
#include "input/opened_input.h"
#include "system/shortened_file_guard.h"
#include "system/system_errors.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace tabrix {
namespace {

constexpr std::string_view kStandardName = "-";

// The table file behind the writer; keeps the system's error of a failed
// write for the message.
class FileSink : public TableSink {
 public:
  // The descriptor is borrowed: the sink does not close it, so the table file has to stay open as
  // long as the sink writes.
  explicit FileSink(int descriptor) : descriptor_(descriptor) {}
  bool write(std::string_view bytes) override {
    return writeAll(descriptor_, bytes, errorNumber);
  }
  // Stays 0 until a write fails; convertArchive relies on this to tell a failed table from a
  // failed spill file.
  int errorNumber = 0;

 private:
  int descriptor_;
};

// Why an aux file may hold no molecule, read off its first bytes.
std::string noMoleculeHint(std::string_view firstBytes) {
  const ContentKind kind = recognizeContent(firstBytes);
  const std::string_view name = contentKindName(kind);
  switch (kind) {
    case ContentKind::Gzip:
    case ContentKind::Bzip2:
    case ContentKind::Xz:
    case ContentKind::Zstd:
      return messages::fill(messages::kHintCompressed, {.text = name});
    case ContentKind::Zip:
      return messages::fill(messages::kHintArchive, {.text = name});
    case ContentKind::Utf16:
      return std::string(messages::kHintUtf16);
    case ContentKind::Binary:
      return std::string(messages::kHintBinary);
    // Plain text explains nothing by itself, so the hint stays empty.
    case ContentKind::Text:
      break;
  }
  return {};
}

std::string tableWriteFailure(std::string_view tableName, int errorNumber) {
  return messages::fill(messages::kTableWriteFailed,
                        {.table = tableName, .reason = systemErrorText(errorNumber)});
}

// The message for an input that ended early.
std::string inputFailure(std::string_view auxName, const ReadFailure& failure) {
  switch (failure.kind) {
    case ReadFailure::Kind::Read:
      return messages::fill(messages::kAuxCannotRead,
                            {.file = auxName, .reason = systemErrorText(failure.errorNumber)});
    case ReadFailure::Kind::Corrupt:
      return messages::fill(messages::kAuxCorrupt, {.file = auxName, .reason = failure.reason});
    case ReadFailure::Kind::Unsupported:
      return messages::fill(messages::kAuxCompressionUnsupported,
                            {.file = auxName, .text = failure.reason});
    case ReadFailure::Kind::Changed:
      return messages::fill(messages::kAuxChanged, {.file = auxName});
    case ReadFailure::Kind::None:
      break;
  }
  return {};
}

// The message for an archive that could not be read to its end.
std::string archiveFailure(std::string_view archiveName, const ReadFailure& failure) {
  // Only corruption has a wording of its own for archives; the other kinds share the aux file
  // messages, filled with the archive's name.
  if (failure.kind == ReadFailure::Kind::Corrupt) {
    return messages::fill(messages::kArchiveCorrupt,
                          {.file = archiveName, .reason = failure.reason});
  }
  return inputFailure(archiveName, failure);
}

// Converts one input, once: run() moves the outcome out, so a Job is not run again. It keeps
// references to the job and the plan, which must outlive it.
class Job {
 public:
  Job(const InputJob& job, const JobPlan& plan) : job_(job), plan_(plan) {}

  JobOutcome run() {
    try {
      convert();
    } catch (const std::bad_alloc&) {
      // Memory can run out halfway through the rows, so the table and the buffer are both dropped
      // and the outcome counts as not converted. Messages collected before that stay in it.
      out_.table.discard();
      out_.rows.reset();
      out_.converted = false;
      fail(messages::fill(messages::kOutOfMemory, {.file = job_.name}));
    }
    return std::move(out_);
  }

 private:
  void fail(std::string message) {
    // The flag tells the two kinds of line apart: false for a failure, true for a note. Only a
    // failure marks the outcome as failed.
    out_.lines.push_back({false, std::move(message)});
    out_.failed = true;
  }
  void note(std::string text) { out_.lines.push_back({true, std::move(text)}); }
  std::string aux(std::string_view message, std::string_view name, std::string_view reason = {}) {
    return messages::fill(message, {.file = name, .reason = reason});
  }
  std::string table(std::string_view message, std::string_view reason = {}) {
    return messages::fill(message, {.table = out_.tableName, .reason = reason});
  }
  void noteNoMolecule(std::string_view label, std::string_view firstBytes) {
    note(messages::fill(messages::kAuxHoldsNoMolecule,
                        {.file = label, .hint = noMoleculeHint(firstBytes)}));
  }
  InputSharing sharing() const { return plan_.alone ? InputSharing::Alone : InputSharing::Shared; }

  void convert() {
    FileHandle file;
    if (job_.standardInput) {
      file = openStandardInput();
    } else {
      // Asked before opening, so that a missing file gets its own message instead of the system's
      // reason for a failed open.
      if (!fileExists(job_.name)) return fail(aux(messages::kAuxMissing, job_.name));
      int error = 0;
      file = openForReading(job_.name, error);
      switch (classifyOpenError(error)) {
        case OpenFailure::None:
          break;
        case OpenFailure::General:
          return fail(aux(messages::kAuxUnavailable, job_.name));
        case OpenFailure::Listed:
          return fail(aux(messages::kAuxCannotOpen, job_.name, systemErrorText(error)));
      }
    }
    // Has to come before openInput, which takes the handle over: the check compares the open file
    // with the table's name.
    if (!checkTable(file)) return;
    OpenedInput opened = openInput(std::move(file), sharing());
    if (opened.unreadableArchive != ArchiveKind::None) {
      // An own table was already opened by checkTable, so it is dropped before the input is
      // refused.
      out_.table.discard();
      return fail(messages::fill(messages::kArchiveUnsupported,
                                 {.file = job_.name,
                                  .text = archiveKindName(opened.unreadableArchive)}));
    }
    if (opened.aux != nullptr) {
      convertAux(*opened.aux);
    } else {
      convertArchive(*opened.archive);
    }
  }

  // The table replaces any file of its name: were that the input itself (a
  // name ending in ".mgx", a link to the same file, or -o naming it), the
  // results would be destroyed. An input's own table is opened here.
  bool checkTable(const FileHandle& file) {
    // Compares the spelling first and then the files themselves, which catches a link or another
    // path to the input. Standard input and a table on standard output are not compared.
    const auto isInput = [&](const std::string& tableName) {
      return !job_.standardInput && tableName != kStandardName &&
             (tableName == job_.name || isSameFile(file, tableName));
    };
    // The combined table is only compared here, not opened. inputIsTable singles this refusal out
    // from other failures of the input.
    if (plan_.combined) {
      out_.tableName = plan_.combinedTable;
      if (!isInput(out_.tableName)) return true;
      out_.inputIsTable = true;
      fail(table(messages::kTableIsAux));
      return false;
    }
    // A name given for the table wins; without one, standard input goes to standard output, and a
    // file gets a derived name, as run.aux.gz gives run.mgx.
    out_.tableName = !plan_.ownTableName.empty() ? plan_.ownTableName
                     : job_.standardInput        ? std::string(kStandardName)
                                                 : tableFileName(job_.name);
    if (isInput(out_.tableName)) {
      fail(table(messages::kTableIsAux));
      return false;
    }
    if (out_.tableName == kStandardName) {
      out_.table = ReplacementFile::standardOutput();
      return true;
    }
    int error = 0;
    out_.table = ReplacementFile::open(out_.tableName, error);
    switch (classifyOpenError(error)) {
      case OpenFailure::None:
        return true;
      case OpenFailure::General:
        fail(table(messages::kTableInUse));
        return false;
      case OpenFailure::Listed:
        fail(table(messages::kTableCannotOpen, systemErrorText(error)));
        return false;
    }
    return true;
  }

  // Reports what went wrong with one aux file; true when it was converted.
  bool report(const AuxConversion& result, std::string_view label, const AuxInput& input,
              int writeError) {
    switch (result.outcome) {
      case AuxConversion::Outcome::Converted:
        // No rows is still a success: the input gets a note, and the conversion counts.
        if (result.rows == 0) noteNoMolecule(label, result.firstBytes);
        return true;
      case AuxConversion::Outcome::NoLines:
        fail(aux(messages::kAuxNoLines, label));
        return false;
      case AuxConversion::Outcome::InputFailed:
        fail(inputFailure(label, input.failure()));
        return false;
      case AuxConversion::Outcome::WriteFailed:
        fail(tableWriteFailure(out_.tableName, writeError));
        return false;
    }
    return false;
  }

  // An input that is one aux file.
  void convertAux(AuxInput& input) {
    // A mapped file that gets shorter while it is read raises a signal instead of a read error, so
    // the message is composed beforehand.
    if (input.mapped()) {
      guardAgainstShortenedFile(consoleText(aux(messages::kAuxChanged, job_.name)));
    }
    if (plan_.combined) {
      out_.rows = std::make_unique<RowBuffer>(plan_.rowMemory);
      TableWriter writer(*out_.rows, kBufferedRows);
      const AuxConversion result =
          convertMolecules(input, {.selection = plan_.selection, .fileLabel = job_.name,
                                   .writer = writer});
      writer.flush();
      out_.converted = report(result, job_.name, input, out_.rows->errorNumber());
      out_.rowCount = result.rows;
      if (!out_.converted) out_.rows.reset();
      return;
    }
    // The input's own table is written as its blocks are converted.
    FileSink sink(out_.table.descriptor());
    TableWriter writer(sink);
    std::optional<ProgressLine> progress;
    if (plan_.alone) progress.emplace(stderr, input.fileSize());
    // Reading ahead and extra block converters are used only when the input runs alone; otherwise
    // the converter count is 0.
    const AuxConversion result = convertMolecules(
        input, {.selection = plan_.selection, .fileLabel = job_.name, .writer = writer,
                .readAhead = plan_.alone, .converters = plan_.alone ? plan_.blockConverters : 0,
                .progress = progress ? &*progress : nullptr});
    if (progress) progress->erase();
    out_.rowCount = result.rows;
    out_.converted = report(result, job_.name, input, sink.errorNumber);
    // The last rows may still sit in the writer, so a full disk can show only at this flush. It is
    // tried only after a successful report, which keeps one failure from giving two messages.
    if (out_.converted && !writer.flush()) {
      out_.converted = false;
      fail(tableWriteFailure(out_.tableName, sink.errorNumber));
    }
    if (!out_.converted) out_.table.discard();
  }

  // An archive: its aux files one after the other, as if each were an
  // input of its own; the rows of one that fails are taken back.
  void convertArchive(ArchiveMembers& archive) {
    // Buffered even when the archive has its own table: rows of a failed member can be cut from
    // the buffer, but not from a table already written.
    out_.rows = std::make_unique<RowBuffer>(plan_.rowMemory);
    RowBuffer& rows = *out_.rows;
    TableWriter writer(rows, kBufferedRows);
    std::optional<ProgressLine> progress;
    if (plan_.alone) progress.emplace(stderr, 0);
    bool anyMember = false;
    while (archive.next()) {
      anyMember = true;
      const std::string label = job_.name + ":" + archive.memberName();
      // Where this member's rows begin. The mark holds only because the writer was flushed after
      // the member before.
      const std::uint64_t mark = rows.size();
      const std::unique_ptr<AuxInput> input = auxInputOf(archive.memberBytes(), sharing());
      // Numbers run on through the archive: after members of 3 and 2 rows the next starts at 6. A
      // failed member leaves rowCount alone, so its numbers are used again.
      const AuxConversion result = convertMolecules(
          *input, {.selection = plan_.selection, .fileLabel = label,
                   .firstNumber = out_.rowCount + 1, .writer = writer,
                   .readAhead = plan_.alone, .progress = progress ? &*progress : nullptr});
      // Must come before truncate: rows still in the writer would escape the cut and land among
      // those of the next member.
      writer.flush();
      if (result.outcome == AuxConversion::Outcome::Converted) {
        report(result, label, *input, 0);
        out_.converted = true;
        out_.rowCount += result.rows;
        continue;
      }
      rows.truncate(mark);
      // A member cut short by the archive's own failure: the archive's
      // message tells it.
      if (archive.failure().kind != ReadFailure::Kind::None) break;
      report(result, label, *input, rows.errorNumber());
      // Other failures cost only their own member and the loop goes on; a failed buffer ends it
      // and voids the members converted before.
      if (result.outcome == AuxConversion::Outcome::WriteFailed) {
        out_.converted = false;
        break;
      }
    }
    if (progress) progress->erase();
    if (archive.failure().kind != ReadFailure::Kind::None) {
      // Marks the outcome as failed but leaves converted as it is, so members finished before the
      // break keep their rows.
      fail(archiveFailure(job_.name, archive.failure()));
    } else if (!anyMember) {
      note(messages::fill(messages::kArchiveHoldsNoAux, {.file = job_.name}));
    }
    if (plan_.combined) {
      if (!out_.converted) out_.rows.reset();
      return;
    }
    // The archive's own table: the rows of every aux file converted.
    if (!out_.converted && out_.failed) {
      out_.table.discard();
      out_.rows.reset();
      return;
    }
    FileSink sink(out_.table.descriptor());
    // The buffer holds no header, so it is written here, ahead of the rows, and only if there are
    // any. The base is 0 because the numbers already run through the whole archive.
    if (out_.rowCount > 0 &&
        (!sink.write(tableHeaderLines(plan_.selection)) || !rows.replay(sink, 0))) {
      // Either the table or the spill file may have failed; the table's error goes first when
      // there is one.
      fail(tableWriteFailure(out_.tableName,
                             sink.errorNumber != 0 ? sink.errorNumber : rows.errorNumber()));
      out_.converted = false;
      out_.table.discard();
    }
    out_.rows.reset();
  }

  const InputJob& job_;
  const JobPlan& plan_;
  JobOutcome out_;
};

}  // namespace

JobOutcome runInputJob(const InputJob& job, const JobPlan& plan) { return Job(job, plan).run(); }

}  // namespace tabrix
