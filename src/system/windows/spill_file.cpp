#include "system/spill_file.h"

#include <cerrno>
#include <cstdio>

#include "system/windows_names.h"

namespace tabrix {

SpillFile openSpillFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"tbx", 0, name) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  // "T": kept in memory where the system can; "D": removed when closed.
  return SpillFile(_wfopen(name, L"w+bTD"));
}

bool seekSpillFile(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace tabrix
