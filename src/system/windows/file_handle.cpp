// Open files on Windows.
#include "system/file_handle.h"

#include "system/windows_names.h"

namespace tabrix {

// The descriptor becomes -1 before _close runs, so a second call returns 0, even after a failed
// close, and cannot close a number the runtime has since given to another file.
int FileHandle::close() {
  if (descriptor_ < 0) return 0;
  return _close(std::exchange(descriptor_, -1)) == 0 ? 0 : static_cast<int>(GetLastError());
}

bool writeAll(int descriptor, std::string_view bytes, int& errorNumber) {
  const HANDLE handle = handleOf(descriptor);
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so 3 GiB go out in three pieces.
    const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
      errorNumber = static_cast<int>(GetLastError());
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace tabrix
