#include "program_run.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "analysis/electronic_structure.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/molecule_stream.h"
#include "driver/block_pipeline.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/initialization_file.h"
#include "driver/messages.h"
#include "driver/progress_line.h"
#include "driver/table_name.h"
#include "files/aux_input.h"
#include "files/content_kind.h"
#include "files/file_handle.h"
#include "files/input_files.h"
#include "files/replacement_file.h"
#include "files/shortened_file_guard.h"
#include "files/system_errors.h"
#include "table/row_composition.h"
#include "table/table_writer.h"

namespace tabrix {
namespace {

// The table file behind the writer; keeps the system's error of a failed
// write for the message.
class FileSink : public TableSink {
 public:
  explicit FileSink(int descriptor) : descriptor_(descriptor) {}
  bool write(std::string_view bytes) override {
    return writeAll(descriptor_, bytes, errorNumber);
  }
  int errorNumber = 0;

 private:
  int descriptor_;
};

void writeUsage(std::FILE* out = stdout) {
  for (const std::string_view line : messages::kUsageLines) consoleLine(line, out);
}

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
    case ContentKind::Text:
      break;
  }
  return {};
}

std::string tableWriteFailure(const std::string& tableName, int errorNumber) {
  return messages::fill(messages::kTableWriteFailed,
                        {.table = tableName, .reason = systemErrorText(errorNumber)});
}

// The message for an input that ended early.
std::string inputFailure(const std::string& auxName, const ReadFailure& failure) {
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

// One conversion: the aux file (or standard input) to the table file (or
// standard output).
struct Conversion {
  std::string auxName;   // as the user named it; "-" for standard input
  std::string tableName; // "-" for standard output
  std::FILE* messages;   // standard error when the table goes to standard output
};

int convert(const Conversion& run, const PropertySelection& selection) {
  std::FILE* const out = run.messages;
  const auto aux = [&](std::string_view message, const std::string& reason = {}) {
    return messages::fill(message, {.file = run.auxName, .reason = reason});
  };
  const bool fromStandardInput = run.auxName == kStandardStream;
  const bool toStandardOutput = run.tableName == kStandardStream;

  FileHandle auxFile;
  if (fromStandardInput) {
    auxFile = openStandardInput();
  } else {
    if (!fileExists(run.auxName)) return endRunEarly(aux(messages::kAuxMissing), out);
    int error = 0;
    auxFile = openForReading(run.auxName, error);
    switch (classifyOpenError(error)) {
      case OpenFailure::None:
        break;
      case OpenFailure::General:
        return endRunEarly(aux(messages::kAuxUnavailable), out);
      case OpenFailure::Listed:
        return endRunEarly(aux(messages::kAuxCannotOpen, systemErrorText(error)), out);
    }
  }

  // The table replaces any file of its name: were that the aux file itself
  // (an argument ending in ".mgx", a link to the same file, or -o naming
  // it), the results would be destroyed.
  const auto table = [&](std::string_view message, const std::string& reason = {}) {
    return messages::fill(message, {.table = run.tableName, .reason = reason});
  };
  if (!fromStandardInput && !toStandardOutput &&
      (run.tableName == run.auxName || isSameFile(auxFile, run.tableName))) {
    return endRunEarly(table(messages::kTableIsAux), out);
  }
  ReplacementFile tableFile;
  if (toStandardOutput) {
    tableFile = ReplacementFile::standardOutput();
  } else {
    int error = 0;
    tableFile = ReplacementFile::open(run.tableName, error);
    switch (classifyOpenError(error)) {
      case OpenFailure::None:
        break;
      case OpenFailure::General:
        return endRunEarly(table(messages::kTableInUse), out);
      case OpenFailure::Listed:
        return endRunEarly(table(messages::kTableCannotOpen, systemErrorText(error)), out);
    }
  }

  // From here on a failed run leaves the table's old state: the new table
  // is written under a temporary name, removed before the message.
  const auto fail = [&](const std::string& message) {
    tableFile.discard();
    return endRunEarly(message, out);
  };
  const std::unique_ptr<AuxInput> input = openAuxInput(std::move(auxFile));
  if (input->mapped()) guardAgainstShortenedFile(consoleText(aux(messages::kAuxChanged)));

  // Molecule by molecule in file order, each block converted as soon as it
  // has been read, so that memory stays at the size of one block.
  // The input is read and cut into blocks on a thread of its own, a few
  // blocks ahead of the conversion.
  FileSink sink(tableFile.descriptor());
  TableWriter writer(sink);
  MoleculeStream molecules(*input);
  BlockPipeline blocks(molecules, [&input] { return input->fileBytesRead(); });
  ProgressLine progress(stderr, input->fileSize());
  std::int64_t k = 0;
  for (const AuxLineStore* block = blocks.next(); block != nullptr; block = blocks.next()) {
    ++k;
    MoleculeProperties properties = analyzeMolecule(*block, 1);
    properties.num = k;  // the block holds molecule k of the file as its first
    composeRow(properties, selection, writer);
    if (writer.failed()) {
      progress.erase();
      blocks.finish();
      return fail(tableWriteFailure(run.tableName, sink.errorNumber));
    }
    progress.update(blocks.bytesRead(), static_cast<std::uint64_t>(k));
  }
  blocks.finish();
  progress.erase();
  if (input->failure().kind != ReadFailure::Kind::None) {
    return fail(inputFailure(run.auxName, input->failure()));
  }
  // A file holds no line exactly when it holds no byte.
  if (molecules.empty()) return fail(aux(messages::kAuxNoLines));
  if (writer.rowCount() == 0) {
    consoleNote(messages::fill(messages::kAuxHoldsNoMolecule,
                               {.file = run.auxName, .hint = noMoleculeHint(molecules.firstBytes())}));
  }
  if (!writer.flush()) return fail(tableWriteFailure(run.tableName, sink.errorNumber));
  if (const int commitError = tableFile.commit(); commitError != 0) {
    return endRunEarly(tableWriteFailure(run.tableName, commitError), out);
  }
  return 0;
}

}  // namespace

int runTabrix(std::span<const std::string_view> arguments) {
  const CommandLine line = parseCommandLine(arguments);
  if (line.action == CommandLine::Action::Help) {
    writeUsage();
    for (const std::string_view text : messages::kOptionLines) consoleLine(text);
    return 0;
  }
  if (line.action == CommandLine::Action::Version) {
    consoleLine(" Tabrix " TABRIX_VERSION);
    return 0;
  }
  // With the table on standard output, messages go to standard error, so
  // that a pipeline never mixes the two.
  const bool tableToStandardOutput =
      line.output ? *line.output == kStandardStream
                  : line.auxFiles.size() == 1 && line.auxFiles[0] == kStandardStream;
  std::FILE* const out = tableToStandardOutput ? stderr : stdout;

  // The initialization file comes first, so that every start leaves the
  // template behind, whatever its command line.
  PropertySelection selection;
  try {
    bool written = false;
    if (std::string problem = writeTemplateIfMissing(written); !problem.empty()) {
      return endRunEarly(problem, out);
    }
    if (written) consoleNote(messages::kTemplateWritten);
    std::vector<std::string> warnings;
    if (std::string problem = readPropertySelection(selection, warnings); !problem.empty()) {
      return endRunEarly(problem, out);
    }
    for (const std::string& warning : warnings) consoleNote(warning);
  } catch (const std::bad_alloc&) {
    return endRunEarly(std::string(messages::kIniOutOfMemory), out);
  }

  if (line.action != CommandLine::Action::Convert) {
    writeUsage(out);
    return endRunEarly(std::nullopt, out);
  }

  Conversion run{line.auxFiles[0], {}, out};
  run.tableName = line.output                             ? *line.output
                  : run.auxName == kStandardStream        ? std::string(kStandardStream)
                                                          : tableFileName(run.auxName);
  try {
    return convert(run, selection);
  } catch (const std::bad_alloc&) {
    return endRunEarly(messages::fill(messages::kOutOfMemory, {.file = run.auxName}), out);
  }
}

}  // namespace tabrix
