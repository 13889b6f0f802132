// Creating a file that must not exist yet, on Windows.
#include "system/new_file.h"

#include <process.h>

#include "system/windows_names.h"

namespace tabrix {
namespace {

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

}  // namespace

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

}  // namespace tabrix
