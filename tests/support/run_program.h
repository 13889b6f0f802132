// Runs a program in a directory of its own and collects what it printed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tabrix::testing {

struct RunResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, 0 when it exited
  std::string standardOutput;
  std::string standardError;
  // What the program wrote to the terminal of RunOptions, its line ends
  // as the program wrote them.
  std::string terminal;
  double seconds = 0.0;
};

struct RunOptions {
  std::string workingDirectory;
  // Removes the (empty) working directory just before the program starts,
  // so that nothing can be created in it, whoever runs the test.
  bool removeWorkingDirectory = false;
  // Limits the program runs under, in bytes; 0 for none (ulimit -v, -f).
  unsigned long long addressSpaceLimit = 0;
  unsigned long long fileSizeLimit = 0;
  // What the program reads on standard input (nothing when empty): through
  // a pipe, or from a file.
  std::string standardInput = {};
  bool standardInputThroughPipe = true;
  // Standard output holds data (a table), not console lines: the Windows
  // target's CR LF line ends are not to be folded.
  bool standardOutputIsData = false;
  // Standard output, standard error or both go to one pseudo-terminal
  // instead of a pipe: the program sees a terminal (isatty), and what it
  // writes there is collected in RunResult::terminal.
  bool standardOutputOnTerminal = false;
  bool standardErrorOnTerminal = false;
  // The reader of standard output goes away after this many bytes, as
  // `head -c` does; 0 closes it before the program starts.
  std::optional<std::size_t> standardOutputReadUpTo = std::nullopt;
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);
bool exists(const std::string& path);

// The first line where two texts differ, with its number, for messages.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace tabrix::testing
