// Runs a program in a directory of its own and collects what it printed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix::testing {

struct RunResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int endingSignal = 0;  // the signal that ended the program, 0 when it exited
  std::string standardOutput;
  std::string standardError;
  // What the program wrote to the terminal of RunOptions, its line ends
  // as the program wrote them.
  std::string terminal;
  double seconds = 0.0;
  // The program ended while the pipe of its standard input was held open.
  bool endedBeforeItsInput = false;
};

struct RunOptions {
  std::string workingDirectory;
  // Removes the (empty) working directory just before the program starts,
  // so that nothing can be created in it, whoever runs the test.
  bool removeWorkingDirectory = false;
  // Limits the program runs under, in bytes; 0 for none (ulimit -v, -f).
  unsigned long long addressSpaceLimit = 0;
  unsigned long long fileSizeLimit = 0;
  // The most file descriptors the program may hold open (ulimit -n); 0 for
  // no other limit than the test's.
  unsigned long long fileDescriptorLimit = 0;
  // Variables set in the program's environment, each NAME=value.
  std::vector<std::string> environment = {};
  // The program is bound by the permission bits of files, the sticky bit
  // of folders and the owners of files as an ordinary user is, even when
  // the test runs as root (it runs without the capabilities that override
  // them); see permissionBitsCanBind().
  bool obeyPermissionBits = false;
  // Called on a thread of its own while the program runs, with its process
  // id: to feed a FIFO it reads, or to send it a signal. Its waits must
  // end, for the run is over (and the program reaped) only when it has
  // returned.
  std::function<void(int processId)> whileRunning = {};
  // What the program reads on standard input (nothing when empty): through
  // a pipe, or from a file.
  std::string standardInput = {};
  bool standardInputThroughPipe = true;
  // Standard input redirected from this file of the working directory, as
  // by a shell's "< name", when standardInput is empty.
  std::string standardInputFrom = {};
  // After standardInput is written, its pipe is held open until the
  // program has let go of it (it ended) or for this long, as by a writer
  // that pauses; 0 closes it at once. See RunResult::endedBeforeItsInput.
  std::chrono::milliseconds standardInputHeldOpenUpTo{0};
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

// Whether a program run with obeyPermissionBits is bound by them: always
// for a user other than root, and for root where the capabilities that
// override them can be dropped.
bool permissionBitsCanBind();

// Writes bytes into the FIFO at path once a reader has opened it, after
// waiting delay, then closes it: a writer that comes late. False when no
// reader came within ten seconds.
bool writeFifoWhenRead(const std::string& path, std::string_view bytes,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0));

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
// The names a folder holds (not those of its folders' files), sorted.
std::vector<std::string> namesIn(const std::string& folder);
void writeFile(const std::string& path, const std::string& contents);
bool exists(const std::string& path);

// The first line where two texts differ, with its number, for messages.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace tabrix::testing
