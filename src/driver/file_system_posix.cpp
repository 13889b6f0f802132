// The file operations of a run on POSIX systems.
#include "file_system.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {

int FileHandle::close() {
  if (descriptor_ < 0) return 0;
  const int result = ::close(std::exchange(descriptor_, -1));
  return result == 0 ? 0 : errno;
}

OpenFailure classifyOpenError(int errorNumber) {
  switch (errorNumber) {
    case 0:
      return OpenFailure::None;
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return OpenFailure::Listed;
    default:
      return OpenFailure::General;
  }
}

std::string systemErrorText(int errorNumber) { return std::strerror(errorNumber); }

bool fileExists(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

FileHandle openForReading(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
  // cleared again so that reading waits for data as usual.
  FileHandle handle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!handle.isOpen()) {
    errorNumber = errno;
    return handle;
  }
  struct stat info {};
  if (::fstat(handle.descriptor(), &info) != 0) {
    errorNumber = errno;
    return {};
  }
  if (S_ISDIR(info.st_mode)) {
    errorNumber = EISDIR;
    return {};
  }
  const int flags = ::fcntl(handle.descriptor(), F_GETFL);
  if (flags >= 0) ::fcntl(handle.descriptor(), F_SETFL, flags & ~O_NONBLOCK);
  return handle;
}

namespace {

// The temporary table file, ready for a signal handler to remove: a handler
// can reach only what stands ready in static storage.
char gTemporaryPath[4096];
volatile std::sig_atomic_t gHaveTemporary = 0;

extern "C" void onEndingSignal(int signal) {
  removeTemporaryFileNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void rememberTemporaryFile(const std::string& path) {
  if (path.size() >= sizeof gTemporaryPath) return;
  std::memcpy(gTemporaryPath, path.c_str(), path.size() + 1);
  gHaveTemporary = 1;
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
}

void forgetTemporaryFile() { gHaveTemporary = 0; }

// The file a name finally stands for: links followed, a relative link read
// from the folder of the link.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) break;
    std::string link(buffer.data(), static_cast<std::size_t>(length));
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

void removeTemporaryFileNow() {
  if (gHaveTemporary != 0) ::unlink(gTemporaryPath);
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
  const int descriptor = ::mkstemp(temporary.data());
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
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  file.file_ = FileHandle(descriptor);
  file.temporary_ = temporary;
  rememberTemporaryFile(temporary);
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

int ReplacementFile::commit() {
  int error = file_.close();
  if (temporary_.empty()) return error;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary_.c_str());
  forgetTemporaryFile();
  temporary_.clear();
  return error;
}

void ReplacementFile::discard() {
  file_.close();
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  forgetTemporaryFile();
  temporary_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

bool isSameFile(const FileHandle& handle, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(handle.descriptor(), &opened) != 0 || ::stat(path.c_str(), &named) != 0) {
    return false;
  }
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool writeAll(int descriptor, std::string_view bytes, int& errorNumber) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& consume, int& errorNumber) {
  errorNumber = 0;
  FileHandle handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!handle.isOpen()) {
    errorNumber = errno;
    return false;
  }
  std::vector<char> buffer(pieceSize);
  for (;;) {
    const ssize_t got = ::read(handle.descriptor(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return false;
    }
    if (got == 0 || !consume({buffer.data(), static_cast<std::size_t>(got)})) return true;
  }
}

namespace {

bool writeNewFile(const std::string& path, std::string_view contents, int& errorNumber) {
  FileHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!handle.isOpen()) {
    errorNumber = errno;
    return false;
  }
  if (writeAll(handle.descriptor(), contents, errorNumber)) errorNumber = handle.close();
  if (errorNumber == 0) return true;
  // Never leave a half-written file behind under the real name.
  handle.close();
  ::unlink(path.c_str());
  return false;
}

}  // namespace

bool createFileIfAbsent(const std::string& path, std::string_view contents, bool& created,
                        int& errorNumber) {
  errorNumber = 0;
  created = false;
  // Write a private copy first, then give it the real name with link(),
  // which never replaces an existing file: another run starting at the same
  // moment sees either no file or the whole of it.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  ::unlink(temporary.c_str());
  if (!writeNewFile(temporary, contents, errorNumber)) {
    ::unlink(temporary.c_str());
    return false;
  }
  int linkError = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  ::unlink(temporary.c_str());
  created = linkError == 0;
  if (linkError == 0 || linkError == EEXIST) return true;
  // A file system without hard links: create the file in place instead.
  if (writeNewFile(path, contents, errorNumber)) {
    created = true;
    return true;
  }
  if (errorNumber == EEXIST) {
    errorNumber = 0;
    return true;
  }
  return false;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

}  // namespace tabrix
