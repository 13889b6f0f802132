// Every console message of Tabrix, in one place: the manual page lists them
// all, and a test keeps the two in step. {FILE} stands for the aux file
// name, {TABLE} for the table file name, {INI} for the initialization
// file's, {REASON} for the system's reason, {TEXT} for a word of the message.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tabrix::messages {

// The leading space belongs to the text of each message up to kAll; the notes and warnings further
// down begin without one, as "Tabrix: " is written before them.
inline constexpr std::string_view kAuxMissing = " AUX file '{FILE}' does not exist";
inline constexpr std::string_view kAuxUnavailable =
    " AUX file '{FILE}' exists, but is not available for reading";
inline constexpr std::string_view kAuxCannotOpen = " AUX file '{FILE}' cannot be opened: {REASON}";
inline constexpr std::string_view kAuxCannotRead = " AUX file '{FILE}' could not be read: {REASON}";
// Means zero bytes: StreamReader tells it when a stream ended without a failure and held no byte,
// so a lone line feed is enough to avoid it. For an archive's member {FILE} reads like
// 'runs.tar.gz:run.aux'.
inline constexpr std::string_view kAuxNoLines =
    " AUX file '{FILE}' exists, but does not contain any lines";
inline constexpr std::string_view kAuxChanged =
    " AUX file '{FILE}' changed while it was being read";
// {TEXT} is the bare name of the format, since '-compressed' follows it: 'gzip' gives 'is
// gzip-compressed'.
inline constexpr std::string_view kAuxCompressionUnsupported =
    " AUX file '{FILE}' is {TEXT}-compressed, which this build of Tabrix cannot read";
inline constexpr std::string_view kAuxCorrupt =
    " AUX file '{FILE}' could not be decompressed: {REASON}";
inline constexpr std::string_view kAuxMemoryLimit =
    " AUX file '{FILE}' could not be decompressed: it needs a dictionary or window larger "
    "than {TEXT}, the most memory Tabrix gives a decompressor";
inline constexpr std::string_view kAuxHardLinkUnread =
    " AUX file '{FILE}' is a hard link, and the bytes of the file it links to could not be "
    "read: {REASON}";
inline constexpr std::string_view kArchiveUnsupported =
    " AUX file '{FILE}' is a {TEXT} archive, which this build of Tabrix cannot read";
inline constexpr std::string_view kArchiveCorrupt =
    " AUX file '{FILE}' could not be read as an archive: {REASON}";
// The text promises that nothing was written, so it is true only when told before the table is
// opened for writing, which would empty the input.
inline constexpr std::string_view kTableIsAux =
    " The output file '{TABLE}' is the AUX file itself; nothing was written";
inline constexpr std::string_view kTableIsList =
    " The output file '{TABLE}' is the list of files itself; nothing was written";
// Two inputs are named but Fill has one file: {FILE} takes one name and {TEXT} the other. By the
// naming in kOptionLines, run.aux and run.aux.gz clash, as both give run.mgx.
inline constexpr std::string_view kTwoInputsOneTable =
    " The AUX files '{FILE}' and '{TEXT}' would both be written to the table '{TABLE}'; "
    "convert them in two runs, or into one table with -o";
inline constexpr std::string_view kNoTableName =
    " The AUX file '{FILE}' gives no name for its table ('{TABLE}' would be hidden); "
    "name the table with -o";
inline constexpr std::string_view kTableInUse =
    " The output file '{TABLE}' cannot be written to. Is it already in use?";
inline constexpr std::string_view kTableCannotOpen =
    " The output file '{TABLE}' cannot be opened: {REASON}";
inline constexpr std::string_view kTableWriteFailed =
    " The output file '{TABLE}' could not be written: {REASON}";
inline constexpr std::string_view kIniCannotCreate =
    " The initialization file '{INI}' cannot be created: {REASON}";
inline constexpr std::string_view kIniCannotRead =
    " The initialization file '{INI}' cannot be read: {REASON}";
inline constexpr std::string_view kIniNoStart = " The initialization file '{INI}' has no START line";
inline constexpr std::string_view kIniNoStop =
    " The initialization file '{INI}' has no STOP line after its START line";
inline constexpr std::string_view kIniNotText =
    " The initialization file '{INI}' is not a text file: it holds a NUL byte";
// The texts for running out of memory differ in what they name: an aux file here, the
// initialization file next, and nothing in kRunOutOfMemory, which has no placeholder and passes
// through fill unchanged.
inline constexpr std::string_view kOutOfMemory =
    " There is not enough memory to convert the AUX file '{FILE}'";
inline constexpr std::string_view kIniOutOfMemory =
    " There is not enough memory to read the initialization file '{INI}'";
inline constexpr std::string_view kRunOutOfMemory =
    " There is not enough memory to go on converting the AUX files";
// {FILE} is the list given to --files-from here, not an aux file; the same goes for
// kListOutOfMemory.
inline constexpr std::string_view kListCannotRead =
    " The list of files '{FILE}' cannot be read: {REASON}";
inline constexpr std::string_view kListOutOfMemory =
    " There is not enough memory to read the list of files '{FILE}'";
// Reading standard input uses it up, so a second '-' would find nothing left, whether it stands
// for an aux file or for the list.
inline constexpr std::string_view kStandardInputTwice =
    " Standard input can be read only once: name '-' once, as an AUX file or as the "
    "list of files";
inline constexpr std::string_view kUnknownOption = " Tabrix has no option '{TEXT}'";
inline constexpr std::string_view kOptionWithoutValue = " The option '{TEXT}' needs a value";
inline constexpr std::string_view kOptionAfterFiles =
    " The option '{TEXT}' comes after a file: options come before the files, and '--' "
    "before a file named like an option";
inline constexpr std::string_view kJobsNotANumber =
    " The number of jobs '{TEXT}' is not a whole number of 1 or more";

inline constexpr std::array<std::string_view, 4> kUsageLines = {
    " Tabrix converts a KYRAL '.aux' file into a tab-delimited table",
    " Run Tabrix using the command 'Tabrix.exe <file>.aux'",
    " The first time Tabrix is run, it will create a file called 'Tabrix.ini'",
    " Edit this file to define the table to be created. Tabrix will read that file "
    "automatically.",
};

// What --help shows after the usage lines.
inline constexpr std::array<std::string_view, 24> kOptionLines = {
    " Usage: Tabrix [OPTIONS] FILE...",
    " Each FILE is an aux file, plain or compressed (gzip, bzip2, xz, zstd), or a",
    "   tar or zip archive of them; '-' reads standard input. Each gives a table of",
    "   its own, named from it: run.aux and run.aux.gz give run.mgx, runs.tar.gz",
    "   gives runs.mgx.",
    " Options:",
    "   -o FILE, --output FILE   One table of every FILE, in the order given, named",
    "                            FILE; '-' is standard output, as for one FILE '-'",
    "   --files-from LIST        Also convert the files LIST names, one a line,",
    "                            after the FILEs given; '-' reads the names from",
    "                            standard input",
    "   --ini FILE               Take the columns from FILE, not from Tabrix.ini",
    "                            (which is then never created)",
    "   -j N, --jobs N           Use up to N threads: N files at once, or the",
    "                            molecules of one file (as many as there are cores",
    "                            when not given); the tables are the same",
    "   --                       End the options, before a file named like one",
    "   -h, --help               Show this help and exit",
    "   --version                Show the version and exit",
    " Options come before the files. The property FILE (switched off in the",
    "   template) shows the file each row came from.",
    " A file that fails gets its message and the others go on; the exit status is",
    "   then 1. Messages go to standard output, or to standard error when the table",
    "   goes to standard output; notes and warnings go to standard error.",
};

// A new message has to be added here by hand and the count raised with it: an entry too many does
// not compile, but a count larger than the list leaves empty views at the end without an error.
inline constexpr std::array<std::string_view, 34> kAll = {
    kAuxMissing,         kAuxUnavailable,     kAuxCannotOpen,      kAuxCannotRead,
    kAuxNoLines,         kAuxChanged,         kAuxCompressionUnsupported,
    kAuxCorrupt,         kAuxMemoryLimit,     kAuxHardLinkUnread,  kArchiveUnsupported,
    kArchiveCorrupt,     kTableIsAux,
    kTableIsList,        kTwoInputsOneTable,  kNoTableName,
    kTableInUse,         kTableCannotOpen,    kTableWriteFailed,   kIniCannotCreate,
    kIniCannotRead,      kIniNoStart,         kIniNoStop,          kIniNotText,
    kOutOfMemory,        kIniOutOfMemory,     kRunOutOfMemory,     kListCannotRead,     kListOutOfMemory,
    kStandardInputTwice, kUnknownOption,      kOptionWithoutValue, kOptionAfterFiles,
    kJobsNotANumber,
};

// What Tabrix tells on standard error besides its console messages: a note
// and warnings that change nothing in the run. Each is written after
// "Tabrix: ". {LINE} stands for a line number or a count, {TEXT} for a line
// of the initialization file, {HINT} for one of the hints below.
inline constexpr std::string_view kTemplateWritten =
    "{INI} did not exist: a template was written; edit it to choose the columns";
// {LINE} is the line's number here; in the next message it is how many further lines there are.
inline constexpr std::string_view kIniLineSelectsNothing =
    "warning: line {LINE} of {INI} selects no property: '{TEXT}'";
inline constexpr std::string_view kIniMoreLinesSelectNothing =
    "warning: {LINE} more lines of {INI} select no property";
inline constexpr std::string_view kIniSelectsNothing =
    "warning: {INI} selects no property: the table's lines will be empty";
// {HINT} follows the closing bracket directly, so each hint brings its own '; ' and an empty one
// leaves the sentence whole. A hint with a {TEXT} of its own has to be filled first: fill does not
// look into the text it puts in.
inline constexpr std::string_view kAuxHoldsNoMolecule =
    "warning: AUX file '{FILE}' holds no molecule block (no line with \"START OF KYRAL "
    "FILE\"){HINT}";
// StreamReader puts this among a piece's notes, not in its failure: an archive that read well but
// had no member to convert does not make the run fail.
inline constexpr std::string_view kArchiveHoldsNoAux =
    "warning: AUX file '{FILE}' is an archive without an aux file (no member named *.aux)";
inline constexpr std::string_view kAuxCarriageReturnLines =
    "warning: AUX file '{FILE}' uses carriage returns alone as line ends (no line feed), so it "
    "reads as one line and its values are missing; change its line ends to line feeds";

// What the first bytes of an aux file without a molecule block suggest.
inline constexpr std::string_view kHintCompressed = "; it looks like a {TEXT}-compressed file";
inline constexpr std::string_view kHintArchive = "; it looks like a {TEXT} archive";
inline constexpr std::string_view kHintUtf16 =
    "; it looks like UTF-16 text, not the plain text of an aux file";
inline constexpr std::string_view kHintBinary = "; it looks like a binary file, not an aux file";

// The hints are left out, as they are only clauses to go inside kAuxHoldsNoMolecule.
inline constexpr std::array<std::string_view, 7> kAllWarnings = {
    kTemplateWritten,   kIniLineSelectsNothing, kIniMoreLinesSelectNothing,
    kIniSelectsNothing, kAuxHoldsNoMolecule,    kArchiveHoldsNoAux,
    kAuxCarriageReturnLines,
};

// The message with each placeholder replaced by its text.
struct Fill {
  // The members are views, so the strings behind them must live until fill returns; a temporary
  // made in the same call does. C++ wants named members in the order declared here, so moving text
  // before file would break a call such as {.file = name_, .text = ...}.
  std::string_view file = {};
  std::string_view table = {};
  std::string_view reason = {};
  std::string_view line = {};
  std::string_view text = {};
  std::string_view hint = {};
  // The one member with a text of its own: {INI} reads 'Tabrix.ini' unless the caller names
  // another file, while the others put in nothing when left out.
  std::string_view ini = "Tabrix.ini";
};

// Copies the message from left to right, cutting its front off at each placeholder. In " AUX file
// '{FILE}' does not exist" open is 11 and close 16: the 11 characters before go to the result, the
// name is the 4 from 12 on, and 17 are dropped before the next round.
inline std::string fill(std::string_view message, const Fill& with) {
  std::string text;
  while (!message.empty()) {
    const std::size_t open = message.find('{');
    // The search starts at open, so a '}' standing before it is plain text; when open is npos this
    // finds nothing either.
    const std::size_t close = message.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    text += message.substr(0, open);
    const std::string_view name = message.substr(open + 1, close - open - 1);
    // A name not listed falls through to the reason, so {REASON} itself is never compared and a
    // misspelt placeholder shows the reason's text.
    text += name == "FILE"    ? with.file
            : name == "TABLE" ? with.table
            : name == "LINE"  ? with.line
            : name == "TEXT"  ? with.text
            : name == "HINT"  ? with.hint
            : name == "INI"   ? with.ini
                              : with.reason;
    // What was put in lies in the result, not in the message, so a file named '{TABLE}' is not
    // expanded in its turn.
    message.remove_prefix(close + 1);
  }
  text += message;
  return text;
}

}  // namespace tabrix::messages
