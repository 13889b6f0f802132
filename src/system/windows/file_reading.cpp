// Reading files at an offset and telling them apart, on Windows.
#include "system/file_reading.h"

#include "system/windows_names.h"

namespace tabrix {
namespace {

// Sets known only when the handle is a disk file and its information could be read; otherwise the
// identity keeps its defaults. The handle stays open: closing it is the caller's business.
FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)) {
    identity.known = true;
    identity.device = info.dwVolumeSerialNumber;
    // The cast comes before the shift, as a 32-bit value cannot be shifted by 32. A high half of 2
    // and a low half of 5 give 2 * 4294967296 + 5 = 8589934597.
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.regular = !identity.directory;
    if (identity.regular) {
      identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    // In units of 100 ns.
    const auto time = [](const FILETIME& at) {
      return static_cast<std::int64_t>((static_cast<std::uint64_t>(at.dwHighDateTime) << 32) |
                                       at.dwLowDateTime) * 100;
    };
    identity.modified = time(info.ftLastWriteTime);
    FILE_BASIC_INFO basic{};
    // When this second query fails, statusChanged keeps its default while the rest of the identity
    // still counts as known.
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
      identity.statusChanged = basic.ChangeTime.QuadPart * 100;
    }
  }
  return identity;
}

}  // namespace

FileIdentity identifyFile(const std::string& path) {
  // An access of 0 asks for the file's information only, not its bytes, and the full sharing flags
  // let other programs go on using it. A folder can be opened only with
  // FILE_FLAG_BACKUP_SEMANTICS. Links are followed, so a link gets the identity of what it leads
  // to.
  const HANDLE handle =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const FileIdentity identity = identityOf(handle);
  CloseHandle(handle);
  return identity;
}

FileIdentity identifyOpenFile(const FileHandle& handle) {
  if (!handle.isOpen()) return {};
  return identityOf(handleOf(handle.descriptor()));
}

// Returns fewer bytes than size only when the file ends first, and -1 on an error, even if earlier
// pieces had arrived.
std::int64_t readAt(const FileHandle& handle, std::uint64_t offset, char* buffer, std::size_t size,
                    int& errorNumber) {
  const HANDLE file = handleOf(handle.descriptor());
  std::size_t got = 0;
  while (got < size) {
    const std::size_t left = size - got;
    const DWORD piece = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    OVERLAPPED at{};
    const std::uint64_t position = offset + got;
    // The position travels as two 32-bit halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD n = 0;
    if (!ReadFile(file, buffer + got, piece, &n, &at)) {
      const DWORD error = GetLastError();
      // A read with an OVERLAPPED that starts at the end fails with this error instead of giving 0
      // bytes; it is no failure here.
      if (error == ERROR_HANDLE_EOF) break;
      errorNumber = static_cast<int>(error);
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return static_cast<std::int64_t>(got);
}

// A move by zero from the current position changes nothing and reports where the handle stands; a
// failure reads as 0.
std::uint64_t currentOffset(const FileHandle& handle) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(handleOf(handle.descriptor()), zero, &position, FILE_CURRENT)) return 0;
  return position.QuadPart > 0 ? static_cast<std::uint64_t>(position.QuadPart) : 0;
}

void moveToEnd(const FileHandle& handle) {
  const LARGE_INTEGER zero{};
  SetFilePointerEx(handleOf(handle.descriptor()), zero, nullptr, FILE_END);
}

}  // namespace tabrix
