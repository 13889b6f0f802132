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

// The console text of the usage lines, the fourth broken at column 80.
inline const std::string kUsageText =
    "  Tabrix converts a KYRAL '.aux' file into a tab-delimited table\n"
    "  Run Tabrix using the command 'Tabrix.exe <file>.aux'\n"
    "  The first time Tabrix is run, it will create a file called 'Tabrix.ini'\n"
    "  Edit this file to define the table to be created. Tabrix will read that file\n"
    "  automatically.\n";

// --help: the usage lines, then the options.
inline const std::string kHelpText =
    kUsageText +
    "  Usage: Tabrix [OPTIONS] FILE...\n"
    "  Each FILE is an aux file, plain or compressed (gzip, bzip2, xz, zstd), or a\n"
    "    tar or zip archive of them; '-' reads standard input. Each gives a table of\n"
    "    its own, named from it: run.aux and run.aux.gz give run.mgx, runs.tar.gz\n"
    "    gives runs.mgx.\n"
    "  Options:\n"
    "    -o FILE, --output FILE   One table of every FILE, in the order given, named\n"
    "                             FILE; '-' is standard output, as for one FILE '-'\n"
    "    --files-from LIST        Also convert the files LIST names, one a line,\n"
    "                             after the FILEs given; '-' reads the names from\n"
    "                             standard input\n"
    "    --ini FILE               Take the columns from FILE, not from Tabrix.ini\n"
    "                             (which is then never created)\n"
    "    -j N, --jobs N           Use up to N threads: N files at once, or the\n"
    "                             molecules of one file (as many as there are cores\n"
    "                             when not given); the tables are the same\n"
    "    --                       End the options, before a file named like one\n"
    "    -h, --help               Show this help and exit\n"
    "    --version                Show the version and exit\n"
    "  Options come before the files. The property FILE (switched off in the\n"
    "    template) shows the file each row came from.\n"
    "  A file that fails gets its message and the others go on; the exit status is\n"
    "    then 1. Messages go to standard output, or to standard error when the table\n"
    "    goes to standard output; notes and warnings go to standard error.\n";

// A console text with its lines joined again where they were broken to fit
// 80 columns, for messages whose breaks depend on a name's length.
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

// Every early end pauses three seconds before the program exits.
inline constexpr double kPauseSeconds = 2.9;

}  // namespace tabrix::testing
