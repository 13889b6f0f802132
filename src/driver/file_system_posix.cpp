// The file operations of a run on POSIX systems.
#include "file_system.h"

#include <cerrno>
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

FileHandle openForWriting(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  FileHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!handle.isOpen()) errorNumber = errno;
  return handle;
}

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

}  // namespace tabrix
