// The Tabrix program under test and the test data it is run on.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace tabrix::testing {

// The built program, unless TABRIX_TEST_PROGRAM names another one (an
// installed copy, say).
inline std::string tabrixProgram() {
  const char* other = std::getenv("TABRIX_TEST_PROGRAM");
  return other != nullptr && *other != '\0' ? std::string(other) : std::string(TABRIX_EXE);
}

// True when the program under test is Tabrix.exe run under wine
// (TABRIX_TEST_TARGET=windows): its console lines end in CR LF, and the
// cases that need POSIX file kinds (FIFOs, /dev/full, permission bits)
// do not apply.
inline bool windowsTarget() {
  const char* target = std::getenv("TABRIX_TEST_TARGET");
  return target != nullptr && std::string(target) == "windows";
}

inline std::string testData(const std::string& name) {
  return std::string(TABRIX_TEST_DATA) + "/" + name;
}

inline RunResult runTabrix(const TemporaryDirectory& directory,
                           const std::vector<std::string>& arguments, RunOptions options = {}) {
  options.workingDirectory = directory.path();
  RunResult result = runProgram(tabrixProgram(), arguments, options);
  if (windowsTarget()) {
    std::vector<std::string*> consoles = {&result.standardError};
    if (!options.standardOutputIsData) consoles.push_back(&result.standardOutput);
    for (std::string* out : consoles) {
      for (std::size_t at = out->find("\r\n"); at != std::string::npos; at = out->find("\r\n", at)) {
        out->erase(at, 1);
      }
    }
  }
  return result;
}

// The note on standard error of a run that wrote the template.
inline const std::string kTemplateNote =
    "Tabrix: Tabrix.ini did not exist: a template was written; edit it to choose the columns\n";

#define TABRIX_SKIP_ON_WINDOWS_TARGET()                                              \
  do {                                                                               \
    if (::tabrix::testing::windowsTarget()) GTEST_SKIP() << "needs POSIX file kinds"; \
  } while (false)

// The name Tabrix shows for itself in the usage and the hint to --help:
// the program's file name as it was called (Tabrix.exe shows "Tabrix").
inline std::string programNameShown() {
  if (windowsTarget()) return "Tabrix";
  const std::string program = tabrixProgram();
  return program.substr(program.rfind('/') + 1);
}

// The line after a command-line mistake, and after the usage lines.
inline const std::string kTryHelpLine =
    "Try '" + programNameShown() + " --help' for more information.\n";

// The usage lines of a start without a file, on standard error.
inline const std::string kUsageText =
    "Usage: " + programNameShown() + " [OPTIONS] FILE...\n"
    "Tabrix converts a KYRAL '.aux' file into a tab-delimited table\n"
    "Run Tabrix using the command '" + programNameShown() + " <file>.aux'\n"
    "The first time Tabrix is run, it will create a file called 'Tabrix.ini'\n"
    "Edit this file to define the table to be created. Tabrix will read that file "
    "automatically.\n";

// --help, on standard output: the usage lines, the inputs (on Windows with
// the patterns the program expands), then the options.
inline const std::string kHelpText =
    kUsageText +
    "Each FILE is an aux file, plain or compressed (gzip, bzip2, xz, zstd), or a\n"
    "  tar or zip archive of them; '-' reads standard input, and a folder stands\n"
    "  for every aux file under it, in its subfolders too, in the order of their\n"
    "  paths. Each gives a table of its own, named from it: run.aux and run.aux.gz\n" +
    (windowsTarget() ? "  give run.mgx, runs.tar.gz gives runs.mgx. A FILE with *, ? or [...] is a\n"
                       "  pattern, expanded as a POSIX shell would (in name order).\n"
                     : "  give run.mgx, runs.tar.gz gives runs.mgx.\n") +
    "Options:\n"
    "  -o FILE, --output FILE   One table of every FILE, in the order given, named\n"
    "                           FILE; '-' is standard output, as for one FILE '-'\n"
    "  --files-from LIST        Also convert the files LIST names, one a line,\n"
    "                           after the FILEs given; '-' reads the names from\n"
    "                           standard input\n"
    "  -0, --null               The names of LIST are separated by NUL bytes, not\n"
    "                           by line ends (find -print0)\n"
    "  -c NAMES, --columns NAMES\n"
    "                           The columns: property names separated by commas,\n"
    "                           as in Tabrix.ini (letter case and runs of blanks\n"
    "                           do not matter); Tabrix.ini is then neither read\n"
    "                           nor created\n"
    "  --ini FILE               Take the columns from FILE, not from Tabrix.ini\n"
    "                           (which is then never created)\n"
    "  --format FORMAT          The table's form: mgx (the default), or csv and\n"
    "                           tsv for data tools (one header line with units,\n"
    "                           LF, empty cells for missing values)\n"
    "  -j N, --jobs N           Use up to N threads: N files at once, or the\n"
    "                           molecules of one file (as many as there are cores\n"
    "                           when not given); the tables are the same\n"
    "  -q, --quiet              No notes or warnings, nor the count of the jobs\n"
    "                           that did not end plainly; errors are shown\n"
    "  --list-columns           List every property: its name, its columns with\n"
    "                           their units, and its description\n"
    "  --template               Write the template of Tabrix.ini to standard output\n"
    "  --                       End the options, before a file named like one\n"
    "  -h, --help               Show this help and exit\n"
    "  --version                Show the version and exit\n"
    "Options may stand anywhere before '--', before or after the files. A value\n"
    "  follows its option as the next argument, after '=' (--output=all.mgx) or,\n"
    "  for a one-letter option, right after it (-oall.mgx).\n"
    "The properties FILE and STATUS (switched off in the template) show the file\n"
    "  each row came from, and whether its job is complete, was cut off or ended\n"
    "  with an error.\n"
    "A file that fails gets its message and the others go on; the exit status is\n"
    "  then 1. Every message goes to standard error, after 'Tabrix: '.\n"
    "Examples:\n"
    "  " + programNameShown() + " benzene.aux\n"
    "  " + programNameShown() + " -c NAME,HOMO,LUMO -o all.mgx runs/*.aux\n"
    "  find runs -name '*.aux' -print0 | " + programNameShown() +
    " -0 --files-from - -o all.mgx\n"
    "  " + programNameShown() + " --format csv -o - run.aux.gz > run.csv\n";

// The messages of a run as standard error shows them, one a line after
// "Tabrix: ".
inline std::string messageLines(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) text += "Tabrix: " + message + "\n";
  return text;
}

// A console text with its lines joined again where they were broken to fit
// 80 columns on a terminal; off a terminal, messages are never broken.
inline std::string unwrapped(const std::string& text) {
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\n  ") == 0) {
      joined += ' ';
      i += 2;
    } else {
      joined += text[i];
    }
  }
  return joined;
}

// The pause before an early end, where the console window would close with
// the program (a Windows console of Tabrix alone); no run of the tests
// waits for it.
inline constexpr double kPauseSeconds = 2.9;

}  // namespace tabrix::testing
