// What the Windows file layer shares: names converted between UTF-8 and
// the system's UTF-16, and system handles adopted as descriptors.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <string>

#include "system/file_handle.h"

namespace tabrix {

// Given for a directory where a file was wanted: the general open failure,
// as a directory has no other message of its own.
inline constexpr int kIsDirectory = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED, missing from older headers

inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

inline std::string narrow(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

inline HANDLE handleOf(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

inline bool isDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A C runtime descriptor over a system handle, which it then owns.
inline FileHandle adopt(HANDLE handle, int flags, int& errorNumber) {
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

}  // namespace tabrix
