// The calls that writing a table needs, on POSIX systems.
#include "table_file_calls.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/replacement_file.h"

namespace tabrix {
namespace {

// Every signal whose default action ends the process and that comes from
// outside the run (a key, kill, a timer, a CPU time limit), as opposed to
// a fault of the program itself. SIGPIPE and SIGXFSZ are not among them:
// they are ignored, and the writes that raise them fail with a message.
const sigset_t& endingSignals() {
  static const sigset_t signals = [] {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
                             SIGVTALRM, SIGPROF, SIGXCPU}) {
      sigaddset(&set, signal);
    }
#ifdef SIGPOLL
    sigaddset(&set, SIGPOLL);
#endif
#ifdef SIGPWR
    sigaddset(&set, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
    return set;
  }();
  return signals;
}

extern "C" void onEndingSignal(int signal) {
  removeTemporaryFilesNow();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Delivered, with its default action, once the handler returns.
  raise(signal);
}

// The permissions a new file gets, read once: reading the mask means
// changing it for a moment.
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

bool writeAllAt(int descriptor, const char* bytes, std::size_t size, off_t offset,
                int& errorNumber) {
  while (size > 0) {
    const ssize_t written = ::pwrite(descriptor, bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      errorNumber = errno;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

// Writes the size bytes of from over to, which ends up holding them alone.
int copyOver(int from, std::uint64_t size, int to) {
  struct stat old {};
  if (::fstat(to, &old) != 0) return errno;
  if (size > static_cast<std::uint64_t>(old.st_size)) {
    const int error = ::posix_fallocate(to, 0, static_cast<off_t>(size));
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
      if (::ftruncate(to, old.st_size) != 0) {
        // the old bytes are all there; only zeros may follow them
      }
      return error;
    }
  }
  char buffer[std::size_t{1} << 16];
  for (std::uint64_t done = 0; done < size;) {
    const ssize_t got = ::pread(from, buffer, sizeof buffer, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the temporary file is shorter than it was
    int error = 0;
    if (!writeAllAt(to, buffer, static_cast<std::size_t>(got), static_cast<off_t>(done), error)) {
      return error;
    }
    done += static_cast<std::uint64_t>(got);
  }
  return ::ftruncate(to, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

}  // namespace

bool toNativeName(const std::string& path, NativeChar* name, std::size_t room) {
  if (path.size() >= room) return false;
  std::memcpy(name, path.c_str(), path.size() + 1);
  return true;
}

void removeNativeFile(const NativeChar* name) { ::unlink(name); }

void pauseBriefly() {
  timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

// Only a signal left at its default action is taken: one that was ignored
// when the program started (nohup, a background job) stays ignored, and
// one that a host of the code handles itself (a test harness's timer)
// keeps its handler.
void handleEndingSignals() {
  const sigset_t& signals = endingSignals();
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  action.sa_mask = signals;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&signals, signal) != 1) continue;
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0) continue;
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) continue;
    sigaction(signal, &action, nullptr);
  }
}

std::string tableTarget(const std::string& path) {
  // A relative link is read from the folder of the link.
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) break;
    const std::string link(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    target = link.front() == '/' || slash == std::string::npos ? link
                                                               : target.substr(0, slash + 1) + link;
  }
  return target;
}

bool examineTable(const std::string& target, ExistingTable& table, int& errorNumber) {
  struct stat existing {};
  table.exists = ::stat(target.c_str(), &existing) == 0;
  if (!table.exists) {
    // A name too long, a folder on the path that cannot be searched.
    if (errno == ENOENT) return true;
    errorNumber = errno;
    return false;
  }
  if (S_ISDIR(existing.st_mode)) {
    errorNumber = EISDIR;  // as opening a folder for writing fails
    return false;
  }
  table.direct = !S_ISREG(existing.st_mode);
  if (table.direct) return true;
  // The table must be writable, as the copy over it may have to write it.
  const FileHandle probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (!probe.isOpen()) {
    errorNumber = errno;
    return false;
  }
  table.links = static_cast<unsigned>(existing.st_nlink);
  table.mode = existing.st_mode & 07777;
  table.owner = existing.st_uid;
  table.group = existing.st_gid;
  return true;
}

FileHandle openDirectly(const std::string& path, int& errorNumber) {
  FileHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!handle.isOpen()) errorNumber = errno;
  return handle;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

FileHandle createTemporary(const std::string& folder, std::string& path, int& errorNumber,
                           Naming naming) {
#ifdef O_TMPFILE
  // An unnamed file is named through /proc at the commit, which therefore
  // must be there. A file system without unnamed files takes a named one.
  static const bool canBeNamedLater = ::access("/proc/self/fd", X_OK) == 0;
  if (naming == Naming::MayBeUnnamed && canBeNamedLater) {
    FileHandle unnamed(
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (unnamed.isOpen()) {
      path.clear();
      return unnamed;
    }
  }
#else
  (void)naming;
#endif
  path.assign(folder).append(".tabrix-XXXXXX");
  FileHandle handle(::mkostemp(path.data(), O_CLOEXEC));
  if (!handle.isOpen()) errorNumber = errno;
  return handle;
}

int nameTemporary(const FileHandle& file, const std::string& folder, std::string& path) {
  char open[32];
  std::snprintf(open, sizeof open, "/proc/self/fd/%d", file.descriptor());
  // Names of six letters and digits, as mkostemp gives, tried until one is
  // free.
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    path.assign(folder).append(".tabrix-");
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      path += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    if (::linkat(AT_FDCWD, open, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  path.clear();
  return error;
}

// TMPDIR where it is set.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (name.back() != '/') name += '/';
  return name;
}

void givePermissions(const FileHandle& file, const ExistingTable& table) {
  if (!table.exists) {
    ::fchmod(file.descriptor(), newFileMode());
    return;
  }
  ::fchmod(file.descriptor(), static_cast<mode_t>(table.mode));
  if (::fchown(file.descriptor(), table.owner, table.group) != 0) {
    // a user who does not own the old table becomes the owner of the new one
  }
}

int renameOver(const std::string& temporary, const std::string& target) {
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

bool replacementRefused(int errorNumber) {
  return errorNumber == EPERM || errorNumber == EACCES || errorNumber == EBUSY;
}

FileHandle openForCopying(const std::string& temporary) {
  return FileHandle(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
}

FileHandle openTableForCopying(const std::string& target, int& errorNumber) {
  FileHandle table(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  if (!table.isOpen()) {
    errorNumber = errno;
    return table;
  }
  while (::flock(table.descriptor(), LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks (some network ones) copies unlocked.
    if (errno == ENOLCK || errno == EOPNOTSUPP) break;
    errorNumber = errno;
    return {};
  }
  return table;
}

int copyBytes(const FileHandle& from, const FileHandle& to) {
  struct stat written {};
  if (::fstat(from.descriptor(), &written) != 0) return errno;
  return copyOver(from.descriptor(), static_cast<std::uint64_t>(written.st_size), to.descriptor());
}

int copyAbandoned() { return EINTR; }

int outOfMemory() { return ENOMEM; }

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

EndingSignalsHeld::EndingSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof before_);
  pthread_sigmask(SIG_BLOCK, &endingSignals(), reinterpret_cast<sigset_t*>(before_));
}

EndingSignalsHeld::~EndingSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(before_), nullptr);
}

ReplacementFile ReplacementFile::standardOutput() {
  ReplacementFile file;
  file.file_ = FileHandle(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
  return file;
}

int ReplacementFile::truncate(std::uint64_t size) {
  if (::ftruncate(file_.descriptor(), static_cast<off_t>(size)) != 0) return errno;
  if (::lseek(file_.descriptor(), static_cast<off_t>(size), SEEK_SET) < 0) return errno;
  return 0;
}

}  // namespace tabrix
