// Creating a file that must not exist yet, on POSIX systems.
#include "system/new_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "system/file_handle.h"

namespace tabrix {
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
  const int linkError = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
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
