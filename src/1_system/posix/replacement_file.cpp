// Writing the table under a temporary name and renaming it, on POSIX
// systems.
#include "system/replacement_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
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

extern "C" void onEndingSignal(int signal) {
  removeTemporaryFilesNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Lists a temporary file; returns its slot, or kSlots when none was free
// (the file then goes unlisted, and only a signal would leave it behind).
std::size_t listTemporaryFile(const std::string& path) {
  static const bool handlersInstalled = [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      action.sa_handler = onEndingSignal;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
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

}  // namespace

void removeTemporaryFilesNow() {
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
  if (exists && S_ISDIR(existing.st_mode)) {
    errorNumber = EISDIR;  // as opening a folder for writing fails
    return {};
  }
  // A FIFO or a device takes the bytes as they come; a file with several
  // hard links is written in place, so that every name shows the new table.
  if (exists && (!S_ISREG(existing.st_mode) || existing.st_nlink > 1)) {
    file.file_ = openDirectly(path, errorNumber);
    return file;
  }
  if (exists) {
    // The table must be writable, as it would have to be written in place.
    FileHandle probe(::open(file.target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (!probe.isOpen()) {
      errorNumber = errno;
      return {};
    }
  }
  const std::size_t slash = file.target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? file.target_ : file.target_.substr(slash + 1);
  std::string temporary = folder + "." + base + ".tabrix-XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    // A folder that takes no new file: an existing table is written in
    // place, as it always could be.
    if (exists) {
      file.file_ = openDirectly(file.target_, errorNumber);
      return file;
    }
    errorNumber = error;
    return {};
  }
  file.file_ = FileHandle(descriptor);
  file.temporary_ = temporary;
  file.slot_ = listTemporaryFile(temporary);
  if (exists) {
    // The new table keeps the old one's permissions and, where allowed, its
    // owner.
    ::fchmod(descriptor, existing.st_mode & 07777);
    if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
      // a user who does not own the old table becomes the owner of the new one
    }
  } else {
    ::fchmod(descriptor, newFileMode());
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
  int error = file_.close();
  if (temporary_.empty()) return error;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary_.c_str());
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
