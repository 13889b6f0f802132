// The system's errors on POSIX systems: errno values.
#include "system/system_errors.h"

#include <cerrno>
#include <cstring>

namespace tabrix {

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
    case EMFILE:
    case ENFILE:
      return OpenFailure::Listed;
    // Any other error, such as EIO or ENOSPC, lands here.
    default:
      return OpenFailure::General;
  }
}

// The string copies the text, as a later strerror call may overwrite its buffer.
std::string systemErrorText(int errorNumber) { return std::strerror(errorNumber); }

// A write returns EPIPE only while SIGPIPE does not end the process first.
bool isBrokenPipe(int errorNumber) { return errorNumber == EPIPE; }

bool shortOfDescriptors(int errorNumber) { return errorNumber == EMFILE || errorNumber == ENFILE; }

}  // namespace tabrix
