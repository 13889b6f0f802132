// The texts of the command line: the usage and the options, its mistakes,
// the initialization file, the list of files, the plan's refusals and the
// end of a run. They are filled in, and listed by the manual page, as the
// messages of converting the inputs are (pipeline/messages.h).
#pragma once

#include <array>
#include <string_view>

#include "pipeline/messages.h"

namespace tabrix::messages {

// What the plan refuses before anything is read or written.
inline constexpr std::string_view kTableIsAux =
    "The output file '{TABLE}' is the AUX file itself; nothing was written";
inline constexpr std::string_view kTableIsList =
    "The output file '{TABLE}' is the list of files itself; nothing was written";
inline constexpr std::string_view kTwoInputsOneTable =
    "The AUX files '{FILE}' and '{TEXT}' would both be written to the table '{TABLE}'; "
    "convert them in two runs, or into one table with -o";
inline constexpr std::string_view kNoTableName =
    "The AUX file '{FILE}' gives no name for its table ('{TABLE}' would be hidden); "
    "name the table with -o";
inline constexpr std::string_view kTableIsInitializationFile =
    "The output file '{TABLE}' is the initialization file, which holds the choice of "
    "columns; nothing was written";
inline constexpr std::string_view kStandardInputClosed =
    "Standard input is closed: there is nothing to read as '-'";
inline constexpr std::string_view kStandardOutputClosed =
    "Standard output is closed: the table cannot be written to it";
inline constexpr std::string_view kTableIsDirectory = "The output file '{TABLE}' is a directory";
// A folder given as an input, and a pattern the program expands itself (on
// Windows, whose shells pass them on as typed).
inline constexpr std::string_view kFolderHoldsNoAux =
    "The folder '{FILE}' holds no AUX file (*.aux, compressed or in an archive), nor do its "
    "subfolders";
inline constexpr std::string_view kFolderCannotBeRead = "The folder '{FILE}' cannot be read: {REASON}";
inline constexpr std::string_view kPatternMatchesNothing = "No file matches '{FILE}'";
inline constexpr std::string_view kTableIsStandardError =
    "The output file '{TABLE}' is standard error, where the messages go; name '-' for "
    "standard output";

// The initialization file, the list of files and the run.
inline constexpr std::string_view kIniCannotRead =
    "The initialization file '{INI}' cannot be read: {REASON}";
inline constexpr std::string_view kIniNoStart = "The initialization file '{INI}' has no START line";
inline constexpr std::string_view kIniNoStop =
    "The initialization file '{INI}' has no STOP line after its START line";
inline constexpr std::string_view kIniNotText =
    "The initialization file '{INI}' is not a text file: it holds a NUL byte{HINT}";
inline constexpr std::string_view kHintIniUtf16 =
    "; it looks like UTF-16 text (Notepad's \"Unicode\"): save it as UTF-8";
inline constexpr std::string_view kIniOutOfMemory =
    "There is not enough memory to read the initialization file '{INI}'";
inline constexpr std::string_view kRunOutOfMemory =
    "There is not enough memory to go on converting the AUX files";
inline constexpr std::string_view kListCannotRead =
    "The list of files '{FILE}' cannot be read: {REASON}";
inline constexpr std::string_view kListLineTooLong =
    "The list of files '{FILE}' cannot be read: a line is longer than any file name; is it "
    "a list of names?";
inline constexpr std::string_view kListHoldsNul =
    "The list of files '{FILE}' holds a NUL byte: names separated by NUL bytes (find "
    "-print0) need --null";
inline constexpr std::string_view kListOutOfMemory =
    "There is not enough memory to read the list of files '{FILE}'";
inline constexpr std::string_view kStandardInputTwice =
    "Standard input can be read only once: name '-' once, as an AUX file or as the "
    "list of files";
inline constexpr std::string_view kStandardOutputFailed =
    "Standard output could not be written: {REASON}";

// Mistakes on the command line; the hint to --help follows them.
inline constexpr std::string_view kUnknownOption = "Tabrix has no option '{TEXT}'{HINT}";
inline constexpr std::string_view kValueAfterEquals =
    "The option '{TEXT}' is given a value that begins with '=': a one-letter option takes its "
    "value after a blank ('{TEXT} {LINE}'), a long one after '='";
inline constexpr std::string_view kLongOptionWithOneDash =
    "The option '{TEXT}' has one dash: a long option has two, as in '-{TEXT}'";
inline constexpr std::string_view kOptionWithoutValue = "The option '{TEXT}' needs a value";
inline constexpr std::string_view kOptionTakesNoValue = "The option '{TEXT}' takes no value";
inline constexpr std::string_view kEmptyName =
    "The option '{TEXT}' is given an empty name, which names no file";
inline constexpr std::string_view kJobsNotANumber =
    "The number of jobs '{TEXT}' is not a whole number of 1 or more";
inline constexpr std::string_view kUnknownFormat =
    "The table format '{TEXT}' is not one of mgx, csv and tsv";
inline constexpr std::string_view kUnknownProperty = "No property is named '{TEXT}'{HINT}";
inline constexpr std::string_view kNoColumns = "The option '{TEXT}' names no property";
inline constexpr std::string_view kColumnsAndIni =
    "The options --columns and --ini both choose the columns: give one of them";
inline constexpr std::string_view kTryHelp = "Try '{PROGRAM} --help' for more information.";

// Shown, with the hint to --help, when no aux file is named.
inline constexpr auto kUsageLines = std::to_array<std::string_view>({
    "Usage: {PROGRAM} [OPTIONS] FILE...",
    "Tabrix converts a KYRAL '.aux' file into a tab-delimited table",
    "Run Tabrix using the command '{PROGRAM} <file>.aux'",
    "The first time Tabrix is run, it will create a file called 'Tabrix.ini'",
    "Edit this file to define the table to be created. Tabrix will read that file "
    "automatically.",
});

// What --help shows after the usage lines: the inputs, a paragraph that
// names what the build reads and is wrapped to the width of the options'
// lines, then the options. {TEXT} stands for the forms: ", plain or
// compressed (gzip, bzip2, xz, zstd), or a tar or zip archive of them".
inline constexpr std::string_view kInputsParagraph =
    "Each FILE is an aux file{TEXT}; '-' reads standard input, and a folder stands for every "
    "aux file under it, in its subfolders too, in the order of their paths. Each gives a table "
    "of its own, named from it: run.aux and run.aux.gz give run.mgx, runs.tar.gz gives "
    "runs.mgx.";
inline constexpr std::string_view kCompressedForms = ", plain or compressed ({TEXT})";
// Where the shells pass patterns on as typed (Windows), after the inputs.
inline constexpr std::string_view kPatternsExpanded =
    " A FILE with *, ? or [...] is a pattern, expanded as a POSIX shell would (in name order).";
inline constexpr std::string_view kArchivesOfThem = ", or a tar or zip archive of them";
inline constexpr std::size_t kHelpWidth = 78;
inline constexpr auto kOptionLines = std::to_array<std::string_view>({
    "Options:",
    "  -o FILE, --output FILE   One table of every FILE, in the order given, named",
    "                           FILE; '-' is standard output, as for one FILE '-'",
    "  --files-from LIST        Also convert the files LIST names, one a line,",
    "                           after the FILEs given; '-' reads the names from",
    "                           standard input",
    "  -0, --null               The names of LIST are separated by NUL bytes, not",
    "                           by line ends (find -print0)",
    "  -c NAMES, --columns NAMES",
    "                           The columns: property names separated by commas,",
    "                           as in Tabrix.ini (letter case and runs of blanks",
    "                           do not matter); Tabrix.ini is then neither read",
    "                           nor created",
    "  --ini FILE               Take the columns from FILE, not from Tabrix.ini",
    "                           (which is then never created)",
    "  --format FORMAT          The table's form: mgx (the default), or csv and",
    "                           tsv for data tools (one header line with units,",
    "                           LF, empty cells for missing values)",
    "  -j N, --jobs N           Use up to N threads: N files at once, or the",
    "                           molecules of one file (as many as there are cores",
    "                           when not given); the tables are the same",
    "  -q, --quiet              No notes or warnings, nor the count of the jobs",
    "                           that did not end plainly; errors are shown",
    "  --list-columns           List every property: its name, its columns with",
    "                           their units, and its description",
    "  --template               Write the template of Tabrix.ini to standard output",
    "  --                       End the options, before a file named like one",
    "  -h, --help               Show this help and exit",
    "  --version                Show the version and exit",
    "Options may stand anywhere before '--', before or after the files. A value",
    "  follows its option as the next argument, after '=' (--output=all.mgx) or,",
    "  for a one-letter option, right after it (-oall.mgx).",
    "The properties FILE and STATUS (switched off in the template) show the file",
    "  each row came from, and whether its job is complete, was cut off or ended",
    "  with an error.",
    "A file that fails gets its message and the others go on; the exit status is",
    "  then 1. Every message goes to standard error, after 'Tabrix: '.",
    "Examples:",
    "  {PROGRAM} benzene.aux",
    "  {PROGRAM} -c NAME,HOMO,LUMO -o all.mgx runs/*.aux",
    "  find runs -name '*.aux' -print0 | {PROGRAM} -0 --files-from - -o all.mgx",
    "  {PROGRAM} --format csv -o - run.aux.gz > run.csv",
});

inline constexpr auto kCommandLineMessages = std::to_array<std::string_view>({
    kTableIsAux,         kTableIsList,        kTableIsInitializationFile, kStandardInputClosed,
    kStandardOutputClosed,
    kTwoInputsOneTable,  kNoTableName,
    kTableIsDirectory,   kFolderHoldsNoAux,   kFolderCannotBeRead, kPatternMatchesNothing,
    kTableIsStandardError, kIniCannotRead,    kIniNoStart,
    kIniNoStop,          kIniNotText,         kIniOutOfMemory,     kRunOutOfMemory,
    kListCannotRead,     kListLineTooLong,    kListHoldsNul,       kListOutOfMemory,
    kStandardInputTwice, kStandardOutputFailed, kUnknownOption,    kLongOptionWithOneDash,
    kOptionWithoutValue, kOptionTakesNoValue, kValueAfterEquals, kEmptyName,          kJobsNotANumber,
    kUnknownFormat,      kUnknownProperty,    kNoColumns,          kColumnsAndIni,
    kTryHelp,
});

// A note and warnings of the initialization file: they change nothing in
// the run's end and its exit status. {LINE} stands for a line number or a
// count, {TEXT} for a line of the initialization file or the name it holds.
inline constexpr std::string_view kTemplateWritten =
    "{INI} did not exist: a template was written; edit it to choose the columns";
inline constexpr std::string_view kIniLineSelectsNothing =
    "warning: line {LINE} of {INI} selects no property: '{TEXT}'{HINT}";
inline constexpr std::string_view kIniLineSelectsAnother =
    "warning: line {LINE} of {INI} '{TEXT}' selects {PROPERTY}{HINT}";
// A line that selects a property although it looks commented out, its
// name starting with '#' or ';' as comments do in other .ini files, or
// with an asterisk after blanks.
inline constexpr std::string_view kIniLineCommentedOut =
    "warning: line {LINE} of {INI} '{TEXT}' selects {PROPERTY}: only an asterisk as the line's "
    "first character switches a property off";
inline constexpr std::string_view kIniMoreLinesSelectAnother =
    "warning: {LINE} more lines of {INI} select a property they do not name exactly";
inline constexpr std::string_view kIniMoreLinesSelectNothing =
    "warning: {LINE} more lines of {INI} select no property";
inline constexpr std::string_view kIniSelectsNothing =
    "warning: {INI} selects no property: the table's lines will be empty";
inline constexpr std::string_view kIniNotCreated =
    "warning: the initialization file '{INI}' cannot be created: {REASON}; the template's "
    "columns are used";

// The property names nearest to a name that is none, quoted: "'HOMO'",
// "'NAME' or 'NUM'".
inline constexpr std::string_view kHintNearest = "; did you mean {TEXT}?";

// The line a run ends with when any job was cut off, ended with an error or
// has no row of its own, "3 of 142 jobs were cut off, 1 ended with an
// error": its start, {LINE} the first count that is not 0 and {TEXT} the
// jobs of the run, then what became of those jobs, and each other count
// that is not 0 with what became of its jobs, separated by commas.
inline constexpr std::string_view kJobsCounted = "{LINE} of {TEXT} jobs";
inline constexpr std::string_view kJobsWereCutOff = "were cut off";
inline constexpr std::string_view kJobsEndedWithError = "ended with an error";
inline constexpr std::string_view kJobsWithoutRow =
    "were written into the block of an earlier job, without a row";

// Several inputs without -o, standard output a file or a pipe: what was
// sent there (Tabrix runs/*.aux > all.mgx) stays empty.
// A subfolder of a folder given as an input that cannot be listed: the run
// goes on with the others.
inline constexpr std::string_view kFolderLeftOut =
    "warning: the folder '{FILE}' cannot be read ({REASON}): any AUX files in it are left out";

inline constexpr std::string_view kTablesOfTheirOwn =
    "note: the {LINE} AUX files get a table each, beside them, and standard output none; for "
    "one table of all, name it with -o (-o all.mgx, or -o - for standard output)";

inline constexpr auto kCommandLineWarnings = std::to_array<std::string_view>({
    kTemplateWritten,       kIniLineSelectsNothing,     kIniLineSelectsAnother,
    kIniLineCommentedOut,
    kIniMoreLinesSelectNothing, kIniMoreLinesSelectAnother, kIniSelectsNothing,
    kIniNotCreated,         kJobsCounted,               kJobsWereCutOff,
    kJobsEndedWithError,    kJobsWithoutRow,            kTablesOfTheirOwn,
    kFolderLeftOut,
});

}  // namespace tabrix::messages
