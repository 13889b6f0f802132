// The calls that writing a table needs, on Windows.
#include "table_file_calls.h"

#include <process.h>

#include <atomic>
#include <cstdio>

#include "system/replacement_file.h"
#include "system/windows_names.h"

namespace tabrix {
namespace {

// The kind of event is ignored, so Ctrl+C, Ctrl+Break and a closing console window all lead to the
// same removal. It has to finish before the return, since the process ends after it.
BOOL WINAPI onConsoleInterrupt(DWORD) {
  removeTemporaryFilesNow();
  return FALSE;  // the default handler then ends the program
}

// Writes the size bytes of from over to, which ends up holding them alone.
int copyOver(HANDLE from, std::uint64_t size, HANDLE to) {
  LARGE_INTEGER old{};
  if (!GetFileSizeEx(to, &old)) return static_cast<int>(GetLastError());
  LARGE_INTEGER position{};
  // Growing comes first, so a full disk shows before a single old byte is overwritten. With 4 old
  // bytes and 10 new ones the file is stretched to 10, and on failure set back to 4 with its
  // content intact. The error is saved before that, as the calls that restore the size may change
  // it.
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
    // Without this a source that ends early would keep the loop running forever, as done would no
    // longer grow.
    if (got == 0) return ERROR_HANDLE_EOF;  // the temporary file is shorter than it was
    // One call may take fewer bytes than asked: if 40000 of 65536 are written, the next round
    // sends the other 25536.
    for (DWORD written = 0; written < got;) {
      DWORD piece = 0;
      if (!WriteFile(to, buffer + written, got - written, &piece, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      written += piece;
    }
    done += got;
  }
  // The position now stands at size, so this cuts off what a longer old table leaves behind: 60
  // bytes copied over 100 end at 60.
  return SetEndOfFile(to) ? 0 : static_cast<int>(GetLastError());
}

}  // namespace

// Here room counts the terminator too. A name that does not fit is refused, not shortened. The
// result is what removeNativeFile takes, which then needs no conversion or allocation.
bool toNativeName(const std::string& path, NativeChar* name, std::size_t room) {
  if (path.empty()) return false;
  const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                         name, static_cast<int>(room) - 1);
  if (length <= 0) return false;
  name[length] = L'\0';
  return true;
}

void removeNativeFile(const NativeChar* name) { DeleteFileW(name); }

void pauseBriefly() { Sleep(1); }

// The console's interrupt handler runs on a thread of its own.
void handleEndingSignals() { SetConsoleCtrlHandler(onConsoleInterrupt, TRUE); }

std::string tableTarget(const std::string& path) { return path; }

// True with table.exists untouched means there is no such file yet; errorNumber is set only along
// with false.
bool examineTable(const std::string& target, ExistingTable& table, int& errorNumber) {
  const std::wstring name = wide(target);
  if (isDirectory(name)) {
    errorNumber = kIsDirectory;
    return false;
  }
  // An existing table must be writable, as the copy over it may have to
  // write it; a device (NUL, CON) takes the bytes as they come.
  const HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only a missing file is fine. A missing folder gives ERROR_PATH_NOT_FOUND and is reported as
    // a failure.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    errorNumber = static_cast<int>(error);
    return false;
  }
  table.exists = true;
  table.direct = GetFileType(probe) != FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION existing{};
  // Links are counted for disk files only; if the query fails, table.links keeps the value it came
  // with.
  if (!table.direct && GetFileInformationByHandle(probe, &existing)) {
    table.links = existing.nNumberOfLinks;
  }
  CloseHandle(probe);
  return true;
}

FileHandle openDirectly(const std::string& path, int& errorNumber) {
  return adopt(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
               0, errorNumber);
}

// The separator stays, so that createTemporary can append a name directly: "out/a.mgx" gives
// "out/", and a bare "a.mgx" gives an empty folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Always named: a file Windows makes has a name from the start.
FileHandle createTemporary(const std::string& folder, std::string& path, int& errorNumber,
                           Naming) {
  // The process number tells runs apart and the counter the files of one run, also across threads.
  // Process 4660 starts with ".tabrix-1234-0". CREATE_NEW makes a name already taken an error, so
  // no existing file is overwritten.
  static std::atomic<unsigned> counter{0};
  char name[32];
  std::snprintf(name, sizeof name, ".tabrix-%x-%x", static_cast<unsigned>(_getpid()), counter++);
  path.assign(folder).append(name);
  return adopt(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
               0, errorNumber);
}

int nameTemporary(const FileHandle&, const std::string&, std::string&) {
  return ERROR_NOT_SUPPORTED;
}

// TMP, TEMP or the user's.
std::string temporaryFolder() {
  wchar_t folder[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  // On success the length leaves out the terminator; a larger one is the room that would have been
  // needed, with no usable folder.
  if (length == 0 || length > MAX_PATH + 1) return {};
  return narrow(folder, static_cast<int>(length));
}

// A new file gets the folder's permissions, as any new file there.
void givePermissions(const FileHandle&, const ExistingTable&) {}

// Copying is not allowed as a fallback, so a target on another volume fails: the temporary file
// must be on the target's own.
int renameOver(const std::string& temporary, const std::string& target) {
  return MoveFileExW(wide(temporary).c_str(), wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : static_cast<int>(GetLastError());
}

bool replacementRefused(int errorNumber) { return errorNumber == ERROR_ACCESS_DENIED; }

// Sharing for reading only makes this fail while a handle that can write the temporary file is
// still open. The error number is dropped.
FileHandle openForCopying(const std::string& temporary) {
  int error = 0;
  return adopt(CreateFileW(wide(temporary).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
               _O_RDONLY, error);
}

FileHandle openTableForCopying(const std::string& target, int& errorNumber) {
  FileHandle table = adopt(CreateFileW(wide(target).c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr),
                           0, errorNumber);
  if (!table.isOpen()) return table;
  // The whole file, as far as it may ever reach; waits for another run's.
  OVERLAPPED whole{};
  // With no flag to fail at once, the call blocks until the lock is free. Sharing for writing
  // above lets a second run get this far and wait. The lock belongs to this handle, so the copy
  // must write through it.
  if (!LockFileEx(handleOf(table.descriptor()), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                  &whole)) {
    errorNumber = static_cast<int>(GetLastError());
    return {};
  }
  return table;
}

int copyBytes(const FileHandle& from, const FileHandle& to) {
  const HANDLE source = handleOf(from.descriptor());
  LARGE_INTEGER written{};
  return GetFileSizeEx(source, &written)
             ? copyOver(source, static_cast<std::uint64_t>(written.QuadPart),
                        handleOf(to.descriptor()))
             : static_cast<int>(GetLastError());
}

int copyAbandoned() { return ERROR_OPERATION_ABORTED; }

int outOfMemory() { return ERROR_NOT_ENOUGH_MEMORY; }

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

EndingSignalsHeld::EndingSignalsHeld() : before_{} {}
EndingSignalsHeld::~EndingSignalsHeld() = default;

// A duplicate is used, so closing this file leaves descriptor 1 open. Binary mode keeps "\n" from
// becoming "\r\n".
ReplacementFile ReplacementFile::standardOutput() {
  ReplacementFile file;
  const int descriptor = _dup(1);
  if (descriptor >= 0) _setmode(descriptor, _O_BINARY);
  file.file_ = FileHandle(descriptor);
  return file;
}

// The file position stays at size, so the next write continues there.
int ReplacementFile::truncate(std::uint64_t size) {
  const HANDLE handle = handleOf(file_.descriptor());
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

}  // namespace tabrix
