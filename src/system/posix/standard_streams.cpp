#include "system/standard_streams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tabrix {
namespace {

// A closed descriptor is given the null device: open returns the lowest
// free descriptor, which is this one, as those below it are open.
bool openIfClosed(int descriptor) {
  if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
  const int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != descriptor) {
    ::dup2(opened, descriptor);
    ::close(opened);
  }
  return true;
}

}  // namespace

ClosedStandardStreams openClosedStandardStreams() {
  ClosedStandardStreams closed;
  closed.input = openIfClosed(STDIN_FILENO);
  closed.output = openIfClosed(STDOUT_FILENO);
  closed.error = openIfClosed(STDERR_FILENO);
  return closed;
}

}  // namespace tabrix
