// Writing the table to a temporary file and moving it over the old one, or
// copying it over the old one, on Windows.
#include "system/replacement_file.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "system/windows_names.h"

namespace tabrix {
namespace {

// The temporary files being written, where the console's interrupt handler
// (which runs on a thread of its own) can reach them. A slot is free (0),
// being filled (1) or holds a name (2).
constexpr std::size_t kSlots = 64;
wchar_t gNames[kSlots][32768];
std::atomic<int> gStates[kSlots];
// Copies over old tables under way, which an interrupt lets finish, and
// whether the run is ending, after which no copy starts.
std::atomic<int> gCopying{0};
std::atomic<bool> gEnding{false};

BOOL WINAPI onConsoleInterrupt(DWORD) {
  removeTemporaryFilesNow();
  return FALSE;  // the default handler then ends the program
}

std::size_t listTemporaryFile(const std::wstring& path) {
  static const bool installed = SetConsoleCtrlHandler(onConsoleInterrupt, TRUE) != 0;
  (void)installed;
  if (path.size() >= sizeof gNames[0] / sizeof gNames[0][0]) return kSlots;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    int expected = 0;
    if (!gStates[slot].compare_exchange_strong(expected, 1)) continue;
    std::copy(path.c_str(), path.c_str() + path.size() + 1, gNames[slot]);
    gStates[slot].store(2);
    return slot;
  }
  return kSlots;
}

void unlistTemporaryFile(std::size_t slot) {
  if (slot < kSlots) gStates[slot].store(0);
}

// A new temporary file in folder (which ends in a separator, or is empty
// for the working directory). Its name is short, so that it fits wherever
// the table's own name fits.
FileHandle createTemporary(const std::string& folder, std::string& path, int& errorNumber) {
  static std::atomic<unsigned> counter{0};
  char name[32];
  std::snprintf(name, sizeof name, ".tabrix-%x-%x", static_cast<unsigned>(_getpid()), counter++);
  path = folder + name;
  return adopt(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
               0, errorNumber);
}

// The system's folder for temporary files (TMP, TEMP or the user's).
std::string temporaryFolder() {
  wchar_t folder[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) return {};
  return narrow(folder, static_cast<int>(length));
}

bool shortOfDescriptors(int error) { return error == ERROR_TOO_MANY_OPEN_FILES; }

// Writes the size bytes of from over the file to, which ends up holding
// them alone. The room for them is taken first: when the disk has none,
// the old file is left as it was. Nothing is allocated.
int copyOver(HANDLE from, std::uint64_t size, HANDLE to) {
  LARGE_INTEGER old{};
  if (!GetFileSizeEx(to, &old)) return static_cast<int>(GetLastError());
  LARGE_INTEGER position{};
  if (size > static_cast<std::uint64_t>(old.QuadPart)) {
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(to, position, nullptr, FILE_BEGIN) || !SetEndOfFile(to)) {
      const int error = static_cast<int>(GetLastError());
      SetFilePointerEx(to, old, nullptr, FILE_BEGIN);
      SetEndOfFile(to);
      return error;
    }
  }
  position.QuadPart = 0;
  if (!SetFilePointerEx(from, position, nullptr, FILE_BEGIN) ||
      !SetFilePointerEx(to, position, nullptr, FILE_BEGIN)) {
    return static_cast<int>(GetLastError());
  }
  char buffer[std::size_t{1} << 16];
  for (std::uint64_t done = 0; done < size;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    if (got == 0) return ERROR_HANDLE_EOF;  // the temporary file is shorter than it was
    for (DWORD written = 0; written < got;) {
      DWORD piece = 0;
      if (!WriteFile(to, buffer + written, got - written, &piece, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      written += piece;
    }
    done += got;
  }
  return SetEndOfFile(to) ? 0 : static_cast<int>(GetLastError());
}

// Copies the bytes of the temporary file over the table. An interrupt,
// whose handler runs on a thread of its own, waits for the end, so that
// the table is never left half old and half new.
int copyOverTable(HANDLE temporary, const std::string& table) {
  const HANDLE target = CreateFileW(wide(table).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  gCopying.fetch_add(1);
  int error = ERROR_OPERATION_ABORTED;  // when the run is ending: the old table stays as it is
  LARGE_INTEGER written{};
  if (!gEnding.load()) {
    error = GetFileSizeEx(temporary, &written)
                ? copyOver(temporary, static_cast<std::uint64_t>(written.QuadPart), target)
                : static_cast<int>(GetLastError());
  }
  if (!CloseHandle(target) && error == 0) error = static_cast<int>(GetLastError());
  gCopying.fetch_sub(1);
  return error;
}

}  // namespace

void removeTemporaryFilesNow() {
  gEnding.store(true);
  while (gCopying.load() > 0) Sleep(1);
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (gStates[slot].load() == 2) DeleteFileW(gNames[slot]);
  }
}

ReplacementFile ReplacementFile::open(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  const std::wstring name = wide(path);
  if (isDirectory(name)) {
    errorNumber = kIsDirectory;
    return {};
  }
  ReplacementFile file;
  file.target_ = path;
  // An existing table must be writable, as the copy over it may have to
  // write it; a device (NUL, CON) takes the bytes as they come.
  const HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD probeError = probe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  const bool exists = probe != INVALID_HANDLE_VALUE;
  if (exists && GetFileType(probe) != FILE_TYPE_DISK) {
    file.file_ = adopt(probe, 0, errorNumber);
    return file;
  }
  BY_HANDLE_FILE_INFORMATION existing{};
  if (exists) {
    GetFileInformationByHandle(probe, &existing);
    CloseHandle(probe);
  }
  if (!exists && probeError != ERROR_FILE_NOT_FOUND) {
    errorNumber = static_cast<int>(probeError);
    return {};
  }
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  int error = 0;
  std::string temporary;
  file.file_ = createTemporary(folder, temporary, error);
  const bool beside = file.file_.isOpen();
  if (!beside) {
    // A folder that takes no new file: a new table cannot be made there at
    // all, and an existing one gets the bytes of a temporary file made
    // elsewhere. Out of file handles, the run itself must wait.
    // Where neither can be made, the folder's error tells why.
    int elsewhere = 0;
    if (exists && !shortOfDescriptors(error)) {
      file.file_ = createTemporary(temporaryFolder(), temporary, elsewhere);
    }
    if (!file.file_.isOpen()) {
      errorNumber = error;
      return {};
    }
  }
  file.temporary_ = temporary;
  file.slot_ = listTemporaryFile(wide(temporary));
  file.copyOver_ = !beside || (exists && existing.nNumberOfLinks > 1);
  return file;
}

ReplacementFile ReplacementFile::standardOutput() {
  ReplacementFile file;
  const int descriptor = _dup(1);
  if (descriptor >= 0) _setmode(descriptor, _O_BINARY);
  file.file_ = FileHandle(descriptor);
  return file;
}

int ReplacementFile::truncate(std::uint64_t size) {
  const HANDLE handle = handleOf(file_.descriptor());
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

int ReplacementFile::commit() {
  if (temporary_.empty()) return file_.close();
  const std::wstring temporaryName = wide(temporary_);
  int error = 0;
  if (!copyOver_) {
    error = file_.close();
    if (error == 0 && !MoveFileExW(temporaryName.c_str(), wide(target_).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = static_cast<int>(GetLastError());
      // A table that no other file may replace (one that another program
      // holds open without letting it be deleted) takes the new bytes in
      // place.
      if (error == ERROR_ACCESS_DENIED) {
        int reopenError = 0;
        file_ = adopt(CreateFileW(temporaryName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                      _O_RDONLY, reopenError);
        copyOver_ = file_.isOpen();
      }
    }
  }
  if (copyOver_) error = copyOverTable(handleOf(file_.descriptor()), target_);
  file_.close();
  if (copyOver_ || error != 0) DeleteFileW(temporaryName.c_str());
  unlistTemporaryFile(slot_);
  temporary_.clear();
  return error;
}

void ReplacementFile::discard() {
  file_.close();
  if (temporary_.empty()) return;
  DeleteFileW(wide(temporary_).c_str());
  unlistTemporaryFile(slot_);
  temporary_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

}  // namespace tabrix
