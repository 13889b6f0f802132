#include "support/run_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace tabrix::testing {
namespace {

// Drops CAP_CHOWN, CAP_DAC_OVERRIDE and CAP_FOWNER (capabilities 0, 1 and
// 3), which let root give files away, write whatever the permission bits
// say and replace another user's file in a folder with the sticky bit,
// from the bounding set: the programs this process runs from then on
// never get them.
bool dropPermissionOverride() {
#if defined(__linux__)
  for (const int capability : {0, 1, 3}) {
    if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  }
  return true;
#else
  return false;
#endif
}

// Closes every descriptor from first on, between fork and exec.
void closeFrom(int first) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  closefrom(first);
#else
  for (long descriptor = first, end = sysconf(_SC_OPEN_MAX); descriptor < end; ++descriptor) {
    close(static_cast<int>(descriptor));
  }
#endif
}

}  // namespace

namespace {

// The descriptors of a run: the pipes of the program's standard output,
// error and input, a pseudo-terminal when it writes to one, or a file its
// standard input is read from.
struct RunDescriptors {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int in[2] = {-1, -1};
  int terminal = -1;  // the pseudo-terminal's master side, which the test reads
  int terminalSide = -1;
  std::string inputFile;
};

RunDescriptors openDescriptors(const RunOptions& options) {
  RunDescriptors d;
  if (pipe(d.out) != 0 || pipe(d.err) != 0) throw std::runtime_error("pipe failed");
  if (options.standardOutputOnTerminal || options.standardErrorOnTerminal) {
    if (openpty(&d.terminal, &d.terminalSide, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    // The program's line ends as it wrote them, without the terminal's CR.
    termios settings{};
    tcgetattr(d.terminalSide, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(d.terminalSide, TCSANOW, &settings);
  }
  if (options.standardOutputReadUpTo == std::size_t{0}) {
    close(d.out[0]);
    d.out[0] = -1;
  }
  if (!options.standardInput.empty()) {
    if (options.standardInputThroughPipe) {
      if (pipe(d.in) != 0) throw std::runtime_error("pipe failed");
    } else {
      d.inputFile = options.workingDirectory + "/.standard-input";
      writeFile(d.inputFile, options.standardInput);
    }
  }
  return d;
}

// In the forked child: its descriptors, folder, limits and environment
// set, it becomes the program.
[[noreturn]] void becomeProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const RunOptions& options, const RunDescriptors& d) {
  dup2(options.standardOutputOnTerminal ? d.terminalSide : d.out[1], 1);
  dup2(options.standardErrorOnTerminal ? d.terminalSide : d.err[1], 2);
  for (const int descriptor : {d.out[0], d.out[1], d.err[0], d.err[1], d.terminal, d.terminalSide}) {
    if (descriptor > 2) close(descriptor);
  }
  if (d.in[0] >= 0) {
    dup2(d.in[0], 0);
    close(d.in[1]);
  } else {
    std::string from = d.inputFile.empty() ? "/dev/null" : d.inputFile;
    if (d.inputFile.empty() && !options.standardInputFrom.empty()) {
      from = options.workingDirectory + "/" + options.standardInputFrom;
    }
    const int input = open(from.c_str(), O_RDONLY);
    dup2(input, 0);
    if (!d.inputFile.empty()) unlink(d.inputFile.c_str());
  }
  // The program holds standard input, output and error alone, whatever
  // the test and its runner have open, so that a descriptor limit counts
  // from there.
  closeFrom(3);
  if (chdir(options.workingDirectory.c_str()) != 0) _exit(126);
  if (options.removeWorkingDirectory && rmdir(options.workingDirectory.c_str()) != 0) _exit(126);
  const auto limit = [](int resource, unsigned long long bytes) {
    if (bytes == 0) return;
    const rlimit value{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(resource, &value) != 0) _exit(126);
  };
  limit(RLIMIT_AS, options.addressSpaceLimit);
  limit(RLIMIT_FSIZE, options.fileSizeLimit);
  limit(RLIMIT_NOFILE, options.fileDescriptorLimit);
  // A program ended by a signal leaves no core file in the test's folder.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (const std::string& variable : options.environment) {
    const std::size_t equals = variable.find('=');
    setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  if (options.obeyPermissionBits && geteuid() == 0 && !dropPermissionOverride()) _exit(125);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Feeds the program's input from a thread of its own, so that a program
// that writes much before it has read everything cannot block on its
// output; then holds the pipe open as long as the options say.
std::thread feedInput(int descriptor, const RunOptions& options, bool& endedBeforeItsInput) {
  return std::thread([&options, &endedBeforeItsInput, descriptor] {
    std::string_view rest = options.standardInput;
    while (!rest.empty()) {
      const ssize_t written = write(descriptor, rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // A pipe's writing end shows an error once no reader is left.
    pollfd held = {descriptor, 0, 0};
    const auto upTo = static_cast<int>(options.standardInputHeldOpenUpTo.count());
    if (upTo > 0 && poll(&held, 1, upTo) == 1) endedBeforeItsInput = true;
    close(descriptor);
  });
}

// Reads what the program writes until it has closed every output.
void collectOutput(RunDescriptors& d, const RunOptions& options, RunResult& result) {
  pollfd fds[3] = {{d.out[0], POLLIN, 0}, {d.err[0], POLLIN, 0}, {d.terminal, POLLIN, 0}};
  std::string* sinks[3] = {&result.standardOutput, &result.standardError, &result.terminal};
  int open = 0;
  for (const pollfd& fd : fds) open += fd.fd >= 0 ? 1 : 0;
  while (open > 0) {
    if (poll(fds, 3, -1) < 0) break;
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // A terminal whose program side has closed reads as an error (EIO).
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) sinks[i]->append(buffer, static_cast<std::size_t>(got));
      const bool enough = i == 0 && options.standardOutputReadUpTo &&
                          result.standardOutput.size() >= *options.standardOutputReadUpTo;
      if (enough) result.standardOutput.resize(*options.standardOutputReadUpTo);
      if (got <= 0 || enough) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
  // A program that stops reading its input must not end the test with it.
  std::signal(SIGPIPE, SIG_IGN);
  RunDescriptors d = openDescriptors(options);
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) becomeProgram(program, arguments, options, d);
  close(d.out[1]);
  close(d.err[1]);
  if (d.terminalSide >= 0) close(d.terminalSide);
  std::thread feeder;
  bool endedBeforeItsInput = false;
  if (d.in[1] >= 0) {
    close(d.in[0]);
    feeder = feedInput(d.in[1], options, endedBeforeItsInput);
  }
  std::thread watcher;
  if (options.whileRunning) watcher = std::thread([&] { options.whileRunning(child); });
  RunResult result;
  collectOutput(d, options, result);
  if (feeder.joinable()) feeder.join();
  result.endedBeforeItsInput = endedBeforeItsInput;
  // Before the program is reaped, so that its process id cannot stand for
  // another process yet when the watcher sends it a signal.
  if (watcher.joinable()) watcher.join();
  int status = 0;
  waitpid(child, &status, 0);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

bool permissionBitsCanBind() {
  if (geteuid() != 0) return true;
  // A capability in the inheritable set would come back at the exec.
  std::istringstream status(readFile("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapInh:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & 0xB) != 0) {
      return false;
    }
  }
  const pid_t child = fork();
  if (child == 0) _exit(dropPermissionOverride() ? 0 : 1);
  int result = 0;
  waitpid(child, &result, 0);
  return WIFEXITED(result) && WEXITSTATUS(result) == 0;
}

bool writeFifoWhenRead(const std::string& path, std::string_view bytes,
                       std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int descriptor = -1;
  // Without a reader, a writer's open that does not wait fails with ENXIO.
  while ((descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  close(descriptor);
  return bytes.empty();
}

TemporaryDirectory::TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/tabrix-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Give back permissions a test took away, so that everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string le;
  std::string la;
  for (int line = 1;; ++line) {
    const bool moreE = static_cast<bool>(std::getline(e, le));
    const bool moreA = static_cast<bool>(std::getline(a, la));
    if (!moreE && !moreA) return "no difference";
    if (moreE != moreA || le != la) {
      return "line " + std::to_string(line) + ": expected [" + (moreE ? le : "<end>") +
             "], got [" + (moreA ? la : "<end>") + "]";
    }
  }
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tabrix::testing
