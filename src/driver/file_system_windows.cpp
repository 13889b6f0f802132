// The file operations of a run on Windows. Descriptors are C runtime
// descriptors over Windows handles; errors are the system's error codes, so
// that a file held by another program (a sharing or lock violation) is told
// from the listed failures. Names are UTF-8 inside Tabrix and go to the
// system's wide-character functions, so that every name works, not only
// those of the ANSI code page.
#include "file_system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <utility>
#include <vector>

namespace tabrix {
namespace {

// Given for a directory where a file was wanted: the general open failure,
// as a directory has no other message of its own.
constexpr int kIsDirectory = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED, missing from older headers

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

std::string narrow(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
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

bool writeNewFile(const std::wstring& path, std::string_view contents, int& errorNumber) {
  FileHandle handle = adopt(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr),
                            0, errorNumber);
  if (!handle.isOpen()) return false;
  if (writeAll(handle.descriptor(), contents, errorNumber)) errorNumber = handle.close();
  if (errorNumber == 0) return true;
  handle.close();
  DeleteFileW(path.c_str());
  return false;
}

// The temporary table file, ready for the console's interrupt handler,
// which runs on a thread of its own.
wchar_t gTemporaryPath[32768];
std::atomic<bool> gHaveTemporary{false};

BOOL WINAPI onConsoleInterrupt(DWORD) {
  removeTemporaryFileNow();
  return FALSE;  // the default handler then ends the program
}

void rememberTemporaryFile(const std::wstring& path) {
  if (path.size() >= sizeof gTemporaryPath / sizeof gTemporaryPath[0]) return;
  std::copy(path.c_str(), path.c_str() + path.size() + 1, gTemporaryPath);
  gHaveTemporary = true;
  static const bool installed = SetConsoleCtrlHandler(onConsoleInterrupt, TRUE) != 0;
  (void)installed;
}

void forgetTemporaryFile() { gHaveTemporary = false; }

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
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorNumber), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? narrow(text, static_cast<int>(length))
                                                     : "error " + std::to_string(errorNumber);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

bool fileExists(const std::string& path) {
  if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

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

void removeTemporaryFileNow() {
  if (gHaveTemporary) DeleteFileW(gTemporaryPath);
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
    rememberTemporaryFile(temporaryName);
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

int ReplacementFile::commit() {
  int error = file_.close();
  if (temporary_.empty()) return error;
  const std::wstring temporaryName = wide(temporary_);
  if (error == 0 && !MoveFileExW(temporaryName.c_str(), wide(target_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = static_cast<int>(GetLastError());
  }
  if (error != 0) DeleteFileW(temporaryName.c_str());
  forgetTemporaryFile();
  temporary_.clear();
  return error;
}

void ReplacementFile::discard() {
  file_.close();
  if (temporary_.empty()) return;
  DeleteFileW(wide(temporary_).c_str());
  forgetTemporaryFile();
  temporary_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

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
  const std::wstring name = wide(path);
  const std::wstring temporary = wide(path + "." + std::to_string(_getpid()) + ".tmp");
  DeleteFileW(temporary.c_str());
  if (!writeNewFile(temporary, contents, errorNumber)) return false;
  const bool moved = MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  const DWORD moveError = moved ? 0 : GetLastError();
  DeleteFileW(temporary.c_str());
  created = moved;
  if (moved || moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) return true;
  errorNumber = static_cast<int>(moveError);
  return false;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  (void)argc;
  (void)argv;
  // The wide command line holds every name as typed; the narrow argv only
  // those the ANSI code page can spell.
  int count = 0;
  wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wideArguments != nullptr && i < count; ++i) {
    arguments.push_back(narrow(wideArguments[i], static_cast<int>(wcslen(wideArguments[i]))));
  }
  if (wideArguments != nullptr) LocalFree(wideArguments);
  // Messages name files in UTF-8: a console shows them so when told.
  SetConsoleOutputCP(CP_UTF8);
  return arguments;
}

}  // namespace tabrix
