// Opening and reading input files on POSIX systems.
#include "system/input_files.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {

// Looks up, opens and reads input files with direct system calls. Handles from openForReading and
// openStandardInput are for the caller to read on from, and peekRegularFile can look at their
// first bytes beforehand without using them up. readInPieces instead opens a file by name and
// closes it before returning.
bool fileExists(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  // Other errors, such as a folder that may not be searched, do not prove absence, so the name
  // counts as existing.
  return errno != ENOENT && errno != ENOTDIR;
}

FileHandle openForReading(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  // A FIFO's open waits for its writer, as cat's does, so that a writer
  // that comes late is read, not taken for an empty file.
  FileHandle handle;
  do {
    handle = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  } while (!handle.isOpen() && errno == EINTR);
  if (!handle.isOpen()) {
    errorNumber = errno;
    return handle;
  }
  struct stat info {};
  if (::fstat(handle.descriptor(), &info) != 0) {
    errorNumber = errno;
    return {};
  }
  // Opening a directory read-only succeeds on POSIX systems, so it is turned away here.
  if (S_ISDIR(info.st_mode)) {
    errorNumber = EISDIR;
    return {};
  }
  return handle;
}

// A duplicate, so that closing the handle leaves descriptor 0 open; both share one file position.
FileHandle openStandardInput() { return FileHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)); }

bool peekRegularFile(const FileHandle& handle, std::size_t count, std::string& bytes) {
  struct stat info {};
  if (::fstat(handle.descriptor(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  bytes.assign(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(handle.descriptor(), bytes.data() + got, count - got,
                              static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Drops the unfilled zero bytes: asking for 6 bytes of a 4-byte file leaves 4.
  bytes.resize(got);
  return true;
}

bool isSameFile(const FileHandle& handle, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(handle.descriptor(), &opened) != 0 || ::stat(path.c_str(), &named) != 0) {
    return false;
  }
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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
    // A consumer that stops early is a success, like the file's end. pieceSize must be above 0, as
    // an empty read would look like the end.
    if (got == 0 || !consume({buffer.data(), static_cast<std::size_t>(got)})) return true;
  }
}

}  // namespace tabrix
