// Opening and reading input files on Windows.
#include "system/input_files.h"

#include <vector>

#include "system/windows_names.h"

namespace tabrix {

// Only the two "not found" errors mean that the file is absent. Another error, such as a denied
// access, counts as existing, since something may well stand there.
bool fileExists(const std::string& path) {
  if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Folders are told apart first, because CreateFileW would refuse one with a mere access error.
// Other programs may go on writing the file while it is open here, but cannot delete or rename it.
FileHandle openForReading(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  const std::wstring name = wide(path);
  if (isDirectory(name)) {
    errorNumber = kIsDirectory;
    return {};
  }
  return adopt(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
               _O_RDONLY, errorNumber);
}

// A duplicate, so that closing the returned handle leaves descriptor 0 open. Binary mode keeps the
// C runtime from changing line ends or stopping at a Ctrl-Z.
FileHandle openStandardInput() {
  const int descriptor = _dup(0);
  if (descriptor >= 0) _setmode(descriptor, _O_BINARY);
  return FileHandle(descriptor);
}

// To be called before reading starts, as the position ends at the start wherever it was. Bytes
// taken from a pipe could not be put back, so only disk files are peeked. A file shorter than
// count gives fewer bytes; a failed read gives none and still returns true.
bool peekRegularFile(const FileHandle& handle, std::size_t count, std::string& bytes) {
  const HANDLE file = handleOf(handle.descriptor());
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  bytes.assign(count, '\0');
  DWORD got = 0;
  OVERLAPPED at{};
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(count), &got, &at)) got = 0;
  bytes.resize(got);
  // A read at an offset moves the position of a file opened for
  // synchronous reading: it goes back to the start.
  LARGE_INTEGER start{};
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  return true;
}

// Compares volume and file index, not names, so two hard links to one file match. False can also
// mean that one of them could not be examined.
bool isSameFile(const FileHandle& handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!GetFileInformationByHandle(handleOf(handle.descriptor()), &opened)) return false;
  const HANDLE other =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION named{};
  const bool known = GetFileInformationByHandle(other, &named) != 0;
  CloseHandle(other);
  return known && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
}

// False means a system error only: when consume stops the reading by returning false, the result
// is still true. Each view points into the one buffer, which the next read overwrites, so consume
// must copy what it keeps.
bool readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& consume, int& errorNumber) {
  errorNumber = 0;
  const std::wstring name = wide(path);
  if (isDirectory(name)) {
    errorNumber = ERROR_ACCESS_DENIED;
    return false;
  }
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errorNumber = static_cast<int>(GetLastError());
    return false;
  }
  std::vector<char> buffer(pieceSize);
  bool more = true;
  while (more) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      errorNumber = static_cast<int>(GetLastError());
      CloseHandle(handle);
      return false;
    }
    // At the end got is 0 and consume is not called, so it never sees an empty piece. With a
    // pieceSize of 4096, a file of 10000 bytes typically arrives as 4096, 4096 and 1808.
    more = got > 0 && consume({buffer.data(), got});
  }
  CloseHandle(handle);
  return true;
}

}  // namespace tabrix
