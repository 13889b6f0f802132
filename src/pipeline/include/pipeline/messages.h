// The messages of converting the inputs, and the one way every message of
// Tabrix is filled in; those of the command line are in cli/messages.h. The
// manual page lists them all, and a test keeps the two in step. Each is
// written on standard error after "Tabrix: ", one message a line. {FILE}
// stands for the aux file name, {TABLE} for the table file name, {INI} for
// the initialization file's, {REASON} for the system's reason, {TEXT} for a
// word of the message, {PROPERTY} for a property's name, {HINT} for a hint
// and {PROGRAM} for the name Tabrix was called by.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tabrix::messages {

inline constexpr std::string_view kAuxMissing = "AUX file '{FILE}' does not exist";
inline constexpr std::string_view kAuxIsDirectory = "AUX file '{FILE}' is a directory";
inline constexpr std::string_view kAuxUnavailable =
    "AUX file '{FILE}' exists, but is not available for reading";
inline constexpr std::string_view kAuxCannotOpen = "AUX file '{FILE}' cannot be opened: {REASON}";
inline constexpr std::string_view kAuxCannotRead = "AUX file '{FILE}' could not be read: {REASON}";
inline constexpr std::string_view kAuxNoLines =
    "AUX file '{FILE}' exists, but does not contain any lines";
inline constexpr std::string_view kAuxChanged =
    "AUX file '{FILE}' changed while it was being read";
inline constexpr std::string_view kAuxCompressionUnsupported =
    "AUX file '{FILE}' is {TEXT}-compressed, which this build of Tabrix cannot read";
inline constexpr std::string_view kAuxCorrupt =
    "AUX file '{FILE}' could not be decompressed: {REASON}";
inline constexpr std::string_view kAuxMemoryLimit =
    "AUX file '{FILE}' could not be decompressed: it needs a dictionary or window larger "
    "than {TEXT}, the most memory Tabrix gives a decompressor";
inline constexpr std::string_view kAuxHardLinkUnread =
    "AUX file '{FILE}' is a hard link, and the bytes of the file it links to could not be "
    "read: {REASON}";
inline constexpr std::string_view kArchiveUnsupported =
    "AUX file '{FILE}' is a {TEXT} archive, which this build of Tabrix cannot read";
inline constexpr std::string_view kArchiveCorrupt =
    "AUX file '{FILE}' could not be read as an archive: {REASON}";
inline constexpr std::string_view kMemberUnreadable =
    "AUX file '{FILE}' could not be read from its archive: {REASON}";
inline constexpr std::string_view kTableInUse =
    "The output file '{TABLE}' cannot be written to. Is it already in use?";
inline constexpr std::string_view kTableCannotOpen =
    "The output file '{TABLE}' cannot be opened: {REASON}";
inline constexpr std::string_view kTableWriteFailed =
    "The output file '{TABLE}' could not be written: {REASON}";
inline constexpr std::string_view kOutOfMemory =
    "There is not enough memory to convert the AUX file '{FILE}'";

inline constexpr auto kConversionMessages = std::to_array<std::string_view>({
    kAuxMissing,         kAuxIsDirectory,     kAuxUnavailable,     kAuxCannotOpen,
    kAuxCannotRead,      kAuxNoLines,         kAuxChanged,         kAuxCompressionUnsupported,
    kAuxCorrupt,         kAuxMemoryLimit,     kAuxHardLinkUnread,  kArchiveUnsupported,
    kArchiveCorrupt,     kMemberUnreadable,   kTableInUse,         kTableCannotOpen,    kTableWriteFailed,
    kOutOfMemory,
});

// Warnings: they change nothing in the run's end and its exit status.
// {LINE} stands for a molecule's number or a count.
inline constexpr std::string_view kAuxHoldsNoMolecule =
    "warning: AUX file '{FILE}' holds no molecule block (no line with \"START OF KYRAL "
    "FILE\"){HINT}";
// The warnings of jobs, each naming the aux file and the molecule (its
// number in that file, from 1), told when the file has converted.
inline constexpr std::string_view kCutOffJob =
    "warning: AUX file '{FILE}' molecule {LINE}: the job was cut off before KYRAL ended it, so "
    "the values it did not write show as 0 (empty in csv and tsv tables)";
inline constexpr std::string_view kErrorJob =
    "warning: AUX file '{FILE}' molecule {LINE}: KYRAL ended the job with an error: {TEXT}";
inline constexpr std::string_view kJobsInOneBlock =
    "warning: AUX file '{FILE}' molecule {LINE}: its block holds {TEXT} jobs, which KYRAL wrote "
    "one after the other without a title or keywords for the later ones; the row shows the first";
inline constexpr std::string_view kMoreCutOffJobs =
    "warning: AUX file '{FILE}': {LINE} more jobs were cut off";
inline constexpr std::string_view kMoreErrorJobs =
    "warning: AUX file '{FILE}': {LINE} more jobs ended with an error";
inline constexpr std::string_view kMoreJobsInOneBlock =
    "warning: AUX file '{FILE}': {LINE} more molecules hold more than one job";
inline constexpr std::string_view kArchiveHoldsNoAux =
    "warning: AUX file '{FILE}' is an archive without an aux file (no member named *.aux)";
inline constexpr std::string_view kArchiveLinkPassedOver =
    "warning: AUX file '{FILE}' is a symbolic link (to '{TEXT}'), which was passed over: an "
    "archive's aux files are read, not its links";
inline constexpr std::string_view kMoreArchiveLinks =
    "warning: AUX file '{FILE}': {LINE} more symbolic links named *.aux were passed over";
inline constexpr std::string_view kAuxCarriageReturnLines =
    "warning: AUX file '{FILE}' uses carriage returns alone as line ends (no line feed), so it "
    "reads as one line and its values are missing; change its line ends to line feeds";

// What the first bytes of an aux file without a molecule block suggest.
inline constexpr std::string_view kHintCompressed = "; it looks like a {TEXT}-compressed file";
inline constexpr std::string_view kHintArchive = "; it looks like a {TEXT} archive";
inline constexpr std::string_view kHintUtf16 =
    "; it looks like UTF-16 text, not the plain text of an aux file";
inline constexpr std::string_view kHintBinary = "; it looks like a binary file, not an aux file";

inline constexpr auto kConversionWarnings = std::to_array<std::string_view>({
    kAuxHoldsNoMolecule,    kArchiveHoldsNoAux,         kCutOffJob,
    kErrorJob,              kJobsInOneBlock,            kMoreCutOffJobs,
    kMoreErrorJobs,         kMoreJobsInOneBlock,        kAuxCarriageReturnLines,
    kArchiveLinkPassedOver, kMoreArchiveLinks,
});

// The message with each placeholder replaced by its text.
struct Fill {
  std::string_view file = {};
  std::string_view table = {};
  std::string_view reason = {};
  std::string_view line = {};
  std::string_view text = {};
  std::string_view hint = {};
  std::string_view property = {};
  std::string_view ini = "Tabrix.ini";
  std::string_view program = "Tabrix";
};

// Appends the message to text; it takes no memory beyond text's room.
inline void fillInto(std::string& text, std::string_view message, const Fill& with) {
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
            : name == "INI"   ? with.ini
            : name == "PROPERTY" ? with.property
            : name == "PROGRAM"  ? with.program
                              : with.reason;
    message.remove_prefix(close + 1);
  }
  text += message;
}

inline std::string fill(std::string_view message, const Fill& with) {
  std::string text;
  fillInto(text, message, with);
  return text;
}

}  // namespace tabrix::messages
