// Writing the table to a temporary file and giving it the table's name, or
// copying it over the old table, on POSIX systems.
#include "system/replacement_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {
namespace {

// The temporary files being written, where a signal handler can reach
// them: a handler can use only what stands ready in static storage. A slot
// is free (0), being filled (1) or holds a name (2); several tables may be
// written at once.
constexpr std::size_t kSlots = 64;
char gNames[kSlots][4096];
std::atomic<int> gStates[kSlots];
// Copies over old tables under way, which a signal lets finish, and
// whether the run is ending, after which no copy starts.
std::atomic<int> gCopying{0};
std::atomic<bool> gEnding{false};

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

// From the first temporary file on, every ending signal removes the
// temporary files before the process ends. Only a signal left at its
// default action is taken: one that was ignored when the program started
// (nohup, a background job) stays ignored, and one that a host of the
// code handles itself (a test harness's timer) keeps its handler.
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

// Lists a temporary file; returns its slot, or kSlots when none was free
// (the file then goes unlisted, and only a signal would leave it behind).
std::size_t listTemporaryFile(const std::string& path) {
  static const bool handlersInstalled = [] {
    handleEndingSignals();
    // A library that ends the process itself (libarchive does, when it
    // runs out of memory) leaves nothing behind either.
    std::atexit(removeTemporaryFilesNow);
    return true;
  }();
  (void)handlersInstalled;
  if (path.size() >= sizeof gNames[0]) return kSlots;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    int expected = 0;
    if (!gStates[slot].compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gNames[slot], path.c_str(), path.size() + 1);
    gStates[slot].store(2);
    return slot;
  }
  return kSlots;
}

void unlistTemporaryFile(std::size_t slot) {
  if (slot < kSlots) gStates[slot].store(0);
}

// The file a name finally stands for: links followed, a relative link read
// from the folder of the link.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) break;
    const std::string link(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    path = link.front() == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  return path;
}

FileHandle openDirectly(const std::string& path, int& errorNumber) {
  FileHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!handle.isOpen()) errorNumber = errno;
  return handle;
}

// A new temporary file in folder (which ends in '/', or is empty for the
// working directory), open for reading and writing by its owner alone. Its
// name is short, so that it fits wherever the table's own name fits.
FileHandle createTemporary(const std::string& folder, std::string& path, int& errorNumber) {
  path = folder + ".tabrix-XXXXXX";
  FileHandle handle(::mkostemp(path.data(), O_CLOEXEC));
  if (!handle.isOpen()) errorNumber = errno;
  return handle;
}

// The system's folder for temporary files: TMPDIR where it is set.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (name.back() != '/') name += '/';
  return name;
}

bool shortOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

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

// Writes the size bytes of from over the file behind to, which ends up
// holding them alone. The room for them is taken first: when the file
// system has none, the old file is left as it was. Nothing is allocated.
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

// Copies the bytes of the temporary file over the table. No ending signal
// is taken on this thread meanwhile, and a handler on another thread waits
// for the end, so that the table is never left half old and half new. The
// copy allocates nothing: the handler may have stopped its thread in the
// middle of an allocation.
int copyOverTable(int temporary, const std::string& table) {
  FileHandle target(::open(table.c_str(), O_WRONLY | O_CLOEXEC));
  struct stat written {};
  if (!target.isOpen() || ::fstat(temporary, &written) != 0) return errno;
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &endingSignals(), &before);
  gCopying.fetch_add(1);
  int error = EINTR;  // when the run is ending: the old table stays as it is
  if (!gEnding.load()) {
    error = copyOver(temporary, static_cast<std::uint64_t>(written.st_size), target.descriptor());
  }
  if (const int closeError = target.close(); error == 0) error = closeError;
  gCopying.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

}  // namespace

void removeTemporaryFilesNow() {
  gEnding.store(true);
  while (gCopying.load() > 0) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (gStates[slot].load() == 2) ::unlink(gNames[slot]);
  }
}

ReplacementFile ReplacementFile::open(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  ReplacementFile file;
  file.target_ = followLinks(path);
  struct stat existing {};
  const bool exists = ::stat(file.target_.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    errorNumber = errno;  // a name too long, a folder on the path that cannot be searched
    return {};
  }
  if (exists && S_ISDIR(existing.st_mode)) {
    errorNumber = EISDIR;  // as opening a folder for writing fails
    return {};
  }
  // A FIFO or a device takes the bytes as they come.
  if (exists && !S_ISREG(existing.st_mode)) {
    file.file_ = openDirectly(path, errorNumber);
    return file;
  }
  if (exists) {
    // The table must be writable, as the copy over it may have to write it.
    FileHandle probe(::open(file.target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (!probe.isOpen()) {
      errorNumber = errno;
      return {};
    }
  }
  const std::size_t slash = file.target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.target_.substr(0, slash + 1);
  int error = 0;
  std::string temporary;
  file.file_ = createTemporary(folder, temporary, error);
  const bool beside = file.file_.isOpen();
  if (!beside) {
    // A folder that takes no new file: a new table cannot be made there at
    // all, and an existing one gets the bytes of a temporary file made
    // elsewhere. Out of file descriptors, the run itself must wait.
    // Where neither can be made, the folder's error tells why.
    int elsewhere = 0;
    if (exists && !shortOfDescriptors(error)) {
      file.file_ = createTemporary(temporaryFolder(), temporary, elsewhere);
    }
    if (!file.file_.isOpen()) {
      errorNumber = error;
      return {};
    }
  }
  file.temporary_ = temporary;
  file.slot_ = listTemporaryFile(temporary);
  file.copyOver_ = !beside || (exists && existing.st_nlink > 1);
  if (file.copyOver_) return file;  // the old table keeps its own permissions and owner
  if (exists) {
    // The new table keeps the old one's permissions and, where allowed, its
    // owner.
    ::fchmod(file.file_.descriptor(), existing.st_mode & 07777);
    if (::fchown(file.file_.descriptor(), existing.st_uid, existing.st_gid) != 0) {
      // a user who does not own the old table becomes the owner of the new one
    }
  } else {
    ::fchmod(file.file_.descriptor(), newFileMode());
  }
  return file;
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

int ReplacementFile::commit() {
  if (temporary_.empty()) return file_.close();
  int error = 0;
  if (!copyOver_) {
    error = file_.close();
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
      error = errno;
      // A table that no other file may replace (one of another user in a
      // folder with the sticky bit, a file mounted on its own) takes the
      // new bytes in place.
      if (error == EPERM || error == EACCES || error == EBUSY) {
        file_ = FileHandle(::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC));
        copyOver_ = file_.isOpen();
      }
    }
  }
  if (copyOver_) error = copyOverTable(file_.descriptor(), target_);
  file_.close();
  if (copyOver_ || error != 0) ::unlink(temporary_.c_str());
  unlistTemporaryFile(slot_);
  temporary_.clear();
  return error;
}

void ReplacementFile::discard() {
  file_.close();
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  unlistTemporaryFile(slot_);
  temporary_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

}  // namespace tabrix
