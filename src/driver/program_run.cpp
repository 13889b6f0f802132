#include "program_run.h"

#include <new>
#include <optional>
#include <vector>

#include "analysis/electronic_structure.h"
#include "auxfile/aux_line_store.h"
#include "auxfile/content_kind.h"
#include "auxfile/line_text.h"
#include "driver/console.h"
#include "driver/initialization_file.h"
#include "driver/messages.h"
#include "driver/progress_line.h"
#include "files/aux_file_bytes.h"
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

void writeUsage() {
  for (const std::string_view line : messages::kUsageLines) consoleLine(line);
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

// Everything after the command line: the aux file and the table file, the
// loading and the molecule loop, for the aux file named by the argument.
int convert(const std::string& auxName, const PropertySelection& selection) {
  const auto aux = [&](std::string_view message, const std::string& reason = {}) {
    return messages::fill(message, {.file = auxName, .reason = reason});
  };
  if (!fileExists(auxName)) return endRunEarly(aux(messages::kAuxMissing));

  int error = 0;
  FileHandle auxFile = openForReading(auxName, error);
  switch (classifyOpenError(error)) {
    case OpenFailure::None:
      break;
    case OpenFailure::General:
      return endRunEarly(aux(messages::kAuxUnavailable));
    case OpenFailure::Listed:
      return endRunEarly(aux(messages::kAuxCannotOpen, systemErrorText(error)));
  }

  // The table replaces any file of its name: were that the aux file itself
  // (an argument ending in ".mgx", or a link to the same file), the results
  // would be destroyed.
  const std::string tableName = tableFileName(auxName);
  const auto table = [&](std::string_view message, const std::string& reason = {}) {
    return messages::fill(message, {.table = tableName, .reason = reason});
  };
  if (tableName == auxName || isSameFile(auxFile, tableName)) {
    return endRunEarly(table(messages::kTableIsAux));
  }
  ReplacementFile tableFile = ReplacementFile::open(tableName, error);
  switch (classifyOpenError(error)) {
    case OpenFailure::None:
      break;
    case OpenFailure::General:
      return endRunEarly(table(messages::kTableInUse));
    case OpenFailure::Listed:
      return endRunEarly(table(messages::kTableCannotOpen, systemErrorText(error)));
  }

  // From here on a failed run leaves the table's old state: the new table
  // is written under a temporary name, removed before the message.
  const auto fail = [&](const std::string& message) {
    tableFile.discard();
    return endRunEarly(message);
  };
  guardAgainstShortenedFile(consoleText(aux(messages::kAuxChanged)));
  FileBytes bytes = loadAuxFile(auxFile.descriptor(), error);
  if (error != 0) return fail(aux(messages::kAuxCannotRead, systemErrorText(error)));
  // A file holds no line exactly when it holds no byte.
  if (bytes.view().empty()) return fail(aux(messages::kAuxNoLines));

  // Molecule by molecule in file order: each block is indexed and converted
  // while its bytes are still in the processor's cache, and memory stays at
  // the size of one molecule's key lines.
  FileSink sink(tableFile.descriptor());
  TableWriter writer(sink);
  MoleculeBlocks molecules(bytes.view());
  AuxLineStore block;
  ProgressLine progress(stderr, bytes.view().size());
  for (std::int64_t k = 1; molecules.next(block); ++k) {
    MoleculeProperties properties = analyzeMolecule(block, 1);
    properties.num = k;  // the block holds molecule k of the file as its first
    composeRow(properties, selection, writer);
    if (writer.failed()) {
      progress.erase();
      return fail(tableWriteFailure(tableName, sink.errorNumber));
    }
    progress.update(molecules.bytesScanned(), static_cast<std::uint64_t>(k));
  }
  progress.erase();
  if (writer.rowCount() == 0) {
    consoleNote(messages::fill(messages::kAuxHoldsNoMolecule,
                               {.file = auxName, .hint = noMoleculeHint(bytes.view())}));
  }
  if (!writer.flush()) return fail(tableWriteFailure(tableName, sink.errorNumber));
  if (const int commitError = tableFile.commit(); commitError != 0) {
    return endRunEarly(tableWriteFailure(tableName, commitError));
  }
  return 0;
}

}  // namespace

namespace {

// The length of name without its last character: a character of UTF-8 takes
// up to four bytes, and cutting one in two would make a name no system
// shows. Bytes that form no such character count one each.
std::size_t withoutLastCharacter(std::string_view name) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  const std::size_t end = name.size();
  if ((byte(end - 1) & 0xC0) != 0x80) return end - 1;  // not the end of a longer character
  for (std::size_t length = 2; length <= 4 && length <= end; ++length) {
    const unsigned char lead = byte(end - length);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return expected == length ? end - length : end - 1;
  }
  return end - 1;
}

}  // namespace

std::string tableFileName(std::string_view auxFileName) {
  for (int i = 0; i < 4 && !auxFileName.empty(); ++i) {
    auxFileName = auxFileName.substr(0, withoutLastCharacter(auxFileName));
  }
  return std::string(auxFileName) + ".mgx";
}

int runTabrix(std::span<const std::string_view> arguments) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    writeUsage();
    for (const std::string_view line : messages::kOptionLines) consoleLine(line);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    consoleLine(" Tabrix " TABRIX_VERSION);
    return 0;
  }

  // The initialization file comes first, so that every start leaves the
  // template behind, whatever its command line.
  PropertySelection selection;
  try {
    bool written = false;
    if (std::string problem = writeTemplateIfMissing(written); !problem.empty()) {
      return endRunEarly(problem);
    }
    if (written) consoleNote(messages::kTemplateWritten);
    std::vector<std::string> warnings;
    if (std::string problem = readPropertySelection(selection, warnings); !problem.empty()) {
      return endRunEarly(problem);
    }
    for (const std::string& warning : warnings) consoleNote(warning);
  } catch (const std::bad_alloc&) {
    return endRunEarly(std::string(messages::kIniOutOfMemory));
  }

  if (arguments.size() != 1) {
    writeUsage();
    return endRunEarly(std::nullopt);
  }

  // The whole argument without its trailing blanks names the aux file: a
  // long path is common, and cutting it would open another file.
  const std::string auxName(trimTrailingBlanks(arguments[0]));
  try {
    return convert(auxName, selection);
  } catch (const std::bad_alloc&) {
    return endRunEarly(messages::fill(messages::kOutOfMemory, {.file = auxName}));
  }
}

}  // namespace tabrix
