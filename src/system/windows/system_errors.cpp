// The system's errors on Windows: its error codes, so that a file held by
// another program (a sharing or lock violation) is told from the listed
// failures.
#include "system/system_errors.h"

#include "system/windows_names.h"

namespace tabrix {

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
    case ERROR_TOO_MANY_OPEN_FILES:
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

bool isBrokenPipe(int errorNumber) {
  // A write to a pipe whose reader has gone: "the pipe is being closed",
  // and under wine "no process is on the other end".
  return errorNumber == ERROR_NO_DATA || errorNumber == ERROR_BROKEN_PIPE ||
         errorNumber == ERROR_PIPE_NOT_CONNECTED;
}

bool shortOfDescriptors(int errorNumber) { return errorNumber == ERROR_TOO_MANY_OPEN_FILES; }

}  // namespace tabrix
