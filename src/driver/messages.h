// Every console message of Tabrix, in one place: the manual page lists them
// all, and a test keeps the two in step. {FILE} stands for the aux file
// name, {TABLE} for the table file name, {REASON} for the system's reason.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tabrix::messages {

inline constexpr std::string_view kAuxMissing = " AUX file '{FILE}' does not exist";
inline constexpr std::string_view kAuxUnavailable =
    " AUX file '{FILE}' exists, but is not available for reading";
inline constexpr std::string_view kAuxCannotOpen = " AUX file '{FILE}' cannot be opened: {REASON}";
inline constexpr std::string_view kAuxCannotRead = " AUX file '{FILE}' could not be read: {REASON}";
inline constexpr std::string_view kAuxNoLines =
    " AUX file '{FILE}' exists, but does not contain any lines";
inline constexpr std::string_view kAuxChanged =
    " AUX file '{FILE}' changed while it was being read";
inline constexpr std::string_view kAuxCompressionUnsupported =
    " AUX file '{FILE}' is {TEXT}-compressed, which this build of Tabrix cannot read";
inline constexpr std::string_view kAuxCorrupt =
    " AUX file '{FILE}' could not be decompressed: {REASON}";
inline constexpr std::string_view kTableIsAux =
    " The output file '{TABLE}' is the AUX file itself; nothing was written";
inline constexpr std::string_view kTableInUse =
    " The output file '{TABLE}' cannot be written to. Is it already in use?";
inline constexpr std::string_view kTableCannotOpen =
    " The output file '{TABLE}' cannot be opened: {REASON}";
inline constexpr std::string_view kTableWriteFailed =
    " The output file '{TABLE}' could not be written: {REASON}";
inline constexpr std::string_view kIniCannotCreate =
    " The initialization file 'Tabrix.ini' cannot be created: {REASON}";
inline constexpr std::string_view kIniCannotRead =
    " The initialization file 'Tabrix.ini' cannot be read: {REASON}";
inline constexpr std::string_view kIniNoStart =
    " The initialization file 'Tabrix.ini' has no START line";
inline constexpr std::string_view kIniNoStop =
    " The initialization file 'Tabrix.ini' has no STOP line after its START line";
inline constexpr std::string_view kIniNotText =
    " The initialization file 'Tabrix.ini' is not a text file: it holds a NUL byte";
inline constexpr std::string_view kOutOfMemory =
    " There is not enough memory to convert the AUX file '{FILE}'";
inline constexpr std::string_view kIniOutOfMemory =
    " There is not enough memory to read the initialization file 'Tabrix.ini'";

inline constexpr std::array<std::string_view, 4> kUsageLines = {
    " Tabrix converts a KYRAL '.aux' file into a tab-delimited table",
    " Run Tabrix using the command 'Tabrix.exe <file>.aux'",
    " The first time Tabrix is run, it will create a file called 'Tabrix.ini'",
    " Edit this file to define the table to be created. Tabrix will read that file "
    "automatically.",
};

// What --help shows after the usage lines.
inline constexpr std::array<std::string_view, 9> kOptionLines = {
    " Usage: Tabrix [OPTIONS] FILE",
    " FILE is the aux file, plain or compressed (gzip, bzip2, xz, zstd); '-' reads",
    "   it from standard input and writes the table to standard output.",
    " Options:",
    "   -o FILE, --output FILE   Write the table to FILE instead of the name made",
    "                            from the aux file's; '-' is standard output",
    "   --                       End the options, before a file named like one",
    "   -h, --help               Show this help and exit",
    "   --version                Show the version and exit",
};

inline constexpr std::array<std::string_view, 19> kAll = {
    kAuxMissing,      kAuxUnavailable,   kAuxCannotOpen,   kAuxCannotRead, kAuxNoLines,
    kAuxChanged,      kAuxCompressionUnsupported, kAuxCorrupt, kTableIsAux, kTableInUse,
    kTableCannotOpen,
    kTableWriteFailed, kIniCannotCreate, kIniCannotRead,   kIniNoStart,    kIniNoStop,
    kIniNotText,      kOutOfMemory,      kIniOutOfMemory,
};

// What Tabrix tells on standard error besides its console messages: a note
// and warnings that change nothing in the run. Each is written after
// "Tabrix: ". {LINE} stands for a line number or a count, {TEXT} for a line
// of the initialization file, {HINT} for one of the hints below.
inline constexpr std::string_view kTemplateWritten =
    "Tabrix.ini did not exist: a template was written; edit it to choose the columns";
inline constexpr std::string_view kIniLineSelectsNothing =
    "warning: line {LINE} of Tabrix.ini selects no property: '{TEXT}'";
inline constexpr std::string_view kIniMoreLinesSelectNothing =
    "warning: {LINE} more lines of Tabrix.ini select no property";
inline constexpr std::string_view kIniSelectsNothing =
    "warning: Tabrix.ini selects no property: the table's lines will be empty";
inline constexpr std::string_view kAuxHoldsNoMolecule =
    "warning: AUX file '{FILE}' holds no molecule block (no line with \"START OF KYRAL "
    "FILE\"){HINT}";

// What the first bytes of an aux file without a molecule block suggest.
inline constexpr std::string_view kHintCompressed = "; it looks like a {TEXT}-compressed file";
inline constexpr std::string_view kHintArchive = "; it looks like a {TEXT} archive";
inline constexpr std::string_view kHintUtf16 =
    "; it looks like UTF-16 text, not the plain text of an aux file";
inline constexpr std::string_view kHintBinary = "; it looks like a binary file, not an aux file";

inline constexpr std::array<std::string_view, 5> kAllWarnings = {
    kTemplateWritten, kIniLineSelectsNothing, kIniMoreLinesSelectNothing, kIniSelectsNothing,
    kAuxHoldsNoMolecule,
};

// The message with each placeholder replaced by its text.
struct Fill {
  std::string_view file = {};
  std::string_view table = {};
  std::string_view reason = {};
  std::string_view line = {};
  std::string_view text = {};
  std::string_view hint = {};
};

inline std::string fill(std::string_view message, const Fill& with) {
  std::string text;
  while (!message.empty()) {
    const std::size_t open = message.find('{');
    const std::size_t close = message.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    text += message.substr(0, open);
    const std::string_view name = message.substr(open + 1, close - open - 1);
    text += name == "FILE"    ? with.file
            : name == "TABLE" ? with.table
            : name == "LINE"  ? with.line
            : name == "TEXT"  ? with.text
            : name == "HINT"  ? with.hint
                              : with.reason;
    message.remove_prefix(close + 1);
  }
  text += message;
  return text;
}

}  // namespace tabrix::messages
