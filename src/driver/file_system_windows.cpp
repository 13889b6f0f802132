// The file operations of a run on Windows. Descriptors are C runtime
// descriptors over Windows handles; errors are the system's error codes, so
// that a file held by another program (a sharing or lock violation) is told
// from the listed failures.
#include "file_system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <utility>
#include <vector>

namespace tabrix {
namespace {

// Given for a directory where a file was wanted: the general open failure,
// as a directory has no other message of its own.
constexpr int kIsDirectory = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED, missing from older headers

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool isDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileHandle adopt(HANDLE handle, int flags, int& errorNumber) {
  if (handle == INVALID_HANDLE_VALUE) {
    errorNumber = static_cast<int>(GetLastError());
    return {};
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (descriptor < 0) {
    errorNumber = ERROR_TOO_MANY_OPEN_FILES;
    CloseHandle(handle);
    return {};
  }
  return FileHandle(descriptor);
}

bool writeNewFile(const std::string& path, std::string_view contents, int& errorNumber) {
  FileHandle handle = adopt(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr),
                            0, errorNumber);
  if (!handle.isOpen()) return false;
  if (writeAll(handle.descriptor(), contents, errorNumber)) errorNumber = handle.close();
  if (errorNumber == 0) return true;
  handle.close();
  DeleteFileA(path.c_str());
  return false;
}

}  // namespace

int FileHandle::close() {
  if (descriptor_ < 0) return 0;
  return _close(std::exchange(descriptor_, -1)) == 0 ? 0 : static_cast<int>(GetLastError());
}

OpenFailure classifyOpenError(int errorNumber) {
  switch (errorNumber) {
    case 0:
      return OpenFailure::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return OpenFailure::Listed;
    default:  // above all ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION
      return OpenFailure::General;
  }
}

std::string systemErrorText(int errorNumber) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorNumber), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                     : "error " + std::to_string(errorNumber);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

bool fileExists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

FileHandle openForReading(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  if (isDirectory(path)) {
    errorNumber = kIsDirectory;
    return {};
  }
  return adopt(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
               _O_RDONLY, errorNumber);
}

FileHandle openForWriting(const std::string& path, int& errorNumber) {
  errorNumber = 0;
  if (isDirectory(path)) {
    errorNumber = kIsDirectory;
    return {};
  }
  return adopt(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr),
               0, errorNumber);
}

bool isSameFile(const FileHandle& handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!GetFileInformationByHandle(handleOf(handle.descriptor()), &opened)) return false;
  const HANDLE other = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION named{};
  const bool known = GetFileInformationByHandle(other, &named) != 0;
  CloseHandle(other);
  return known && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
}

bool writeAll(int descriptor, std::string_view bytes, int& errorNumber) {
  const HANDLE handle = handleOf(descriptor);
  while (!bytes.empty()) {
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

bool readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& consume, int& errorNumber) {
  errorNumber = 0;
  if (isDirectory(path)) {
    errorNumber = ERROR_ACCESS_DENIED;
    return false;
  }
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
    more = got > 0 && consume({buffer.data(), got});
  }
  CloseHandle(handle);
  return true;
}

bool createFileIfAbsent(const std::string& path, std::string_view contents, bool& created,
                        int& errorNumber) {
  errorNumber = 0;
  created = false;
  // Write a private copy first, then move it to the real name without
  // replacing: another run starting at the same moment sees either no file
  // or the whole of it.
  const std::string temporary = path + "." + std::to_string(_getpid()) + ".tmp";
  DeleteFileA(temporary.c_str());
  if (!writeNewFile(temporary, contents, errorNumber)) return false;
  const bool moved = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  const DWORD moveError = moved ? 0 : GetLastError();
  DeleteFileA(temporary.c_str());
  created = moved;
  if (moved || moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) return true;
  errorNumber = static_cast<int>(moveError);
  return false;
}

}  // namespace tabrix
