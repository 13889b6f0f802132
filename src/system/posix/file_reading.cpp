// Reading files at an offset and telling them apart, on POSIX systems.
#include "system/file_reading.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {
namespace {

// Turns stat results into FileIdentity values and reads files by offset. Lookups by name and by
// open handle share one conversion, so their results can be compared with each other. A failed
// lookup gives a default identity, whose known is false, so it equals nothing, not even itself.
FileIdentity identityOf(const struct stat& info) {
  FileIdentity identity;
  identity.known = true;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.file = static_cast<std::uint64_t>(info.st_ino);
  identity.regular = S_ISREG(info.st_mode);
  identity.directory = S_ISDIR(info.st_mode);
  identity.size = identity.regular ? static_cast<std::uint64_t>(info.st_size) : 0;
  const auto nanoseconds = [](const timespec& time) {
    // Widened before multiplying, so that a narrower time_t cannot overflow: 2 s and 5 ns give
    // 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  identity.modified = nanoseconds(info.st_mtim);
  identity.statusChanged = nanoseconds(info.st_ctim);
  return identity;
}

}  // namespace

FileIdentity identifyFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return identityOf(info);
}

FileIdentity identifyOpenFile(const FileHandle& handle) {
  struct stat info {};
  if (!handle.isOpen() || ::fstat(handle.descriptor(), &info) != 0) return {};
  return identityOf(info);
}

std::int64_t readAt(const FileHandle& handle, std::uint64_t offset, char* buffer, std::size_t size,
                    int& errorNumber) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(handle.descriptor(), buffer + got, size - got,
                              static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errorNumber = errno;
      return -1;
    }
    // The file's end: 10 bytes asked for at offset 95 of a 100-byte file return 5.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

std::uint64_t currentOffset(const FileHandle& handle) {
  const off_t offset = ::lseek(handle.descriptor(), 0, SEEK_CUR);
  // A pipe has no position: lseek gives -1, which becomes 0 here.
  return offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
}

void moveToEnd(const FileHandle& handle) { ::lseek(handle.descriptor(), 0, SEEK_END); }

}  // namespace tabrix
