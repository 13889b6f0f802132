// Writing the table under a temporary name and moving it over the old one,
// on Windows.
#include "system/replacement_file.h"

#include <process.h>

#include <algorithm>
#include <atomic>

#include "system/windows_names.h"

namespace tabrix {
namespace {

// The temporary files being written, where the console's interrupt handler
// (which runs on a thread of its own) can reach them. A slot is free (0),
// being filled (1) or holds a name (2).
constexpr std::size_t kSlots = 64;
wchar_t gNames[kSlots][32768];
std::atomic<int> gStates[kSlots];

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

}  // namespace

void removeTemporaryFilesNow() {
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
  // An existing table must be writable, as it would have to be written in
  // place; a device (NUL, CON) takes the bytes as they come.
  const HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD probeError = probe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  const bool exists = probe != INVALID_HANDLE_VALUE;
  if (exists && GetFileType(probe) != FILE_TYPE_DISK) {
    file.file_ = adopt(probe, 0, errorNumber);
    return file;
  }
  if (exists) CloseHandle(probe);
  if (!exists && probeError != ERROR_FILE_NOT_FOUND) {
    errorNumber = static_cast<int>(probeError);
    return {};
  }
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temporary = folder + "." + base + ".tabrix-" + std::to_string(_getpid()) +
                                "-" + std::to_string(counter++);
  const std::wstring temporaryName = wide(temporary);
  int createError = 0;
  file.file_ = adopt(CreateFileW(temporaryName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                     0, createError);
  if (file.file_.isOpen()) {
    file.temporary_ = temporary;
    file.slot_ = listTemporaryFile(temporaryName);
    return file;
  }
  // A folder that takes no new file: an existing table is written in place,
  // as it always could be.
  if (!exists) {
    errorNumber = createError;
    return {};
  }
  file.file_ = adopt(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                     0, errorNumber);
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
  int error = file_.close();
  if (temporary_.empty()) return error;
  const std::wstring temporaryName = wide(temporary_);
  if (error == 0 && !MoveFileExW(temporaryName.c_str(), wide(target_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = static_cast<int>(GetLastError());
  }
  if (error != 0) DeleteFileW(temporaryName.c_str());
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
