/*
 * Opens a temporary file that has no name left, so its space is freed once it is closed, however
 * the run ends.
 */
#include "system/spill_file.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace tabrix {

SpillFile openSpillFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  name += "/tabrix-rows-XXXXXX";
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) return nullptr;
  ::unlink(name.c_str());  // the open file stays; its name goes at once
  std::FILE* file = ::fdopen(descriptor, "w+b");
  if (file == nullptr) {
    const int error = errno;
    ::close(descriptor);
    // close may change errno, so the reason fdopen failed is put back for the caller.
    errno = error;
  }
  return SpillFile(file);
}

bool seekSpillFile(std::FILE* file, std::uint64_t offset) {
  return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace tabrix
