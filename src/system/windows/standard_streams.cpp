// On Windows a file the run opens never takes a standard stream's place:
// a closed one is only told.
#include "system/standard_streams.h"

#include <io.h>

#include "system/windows_names.h"

namespace tabrix {
namespace {

bool isClosed(DWORD stream, int descriptor) {
  const HANDLE handle = GetStdHandle(stream);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE || _get_osfhandle(descriptor) < 0;
}

}  // namespace

ClosedStandardStreams openClosedStandardStreams() {
  return {isClosed(STD_INPUT_HANDLE, 0), isClosed(STD_OUTPUT_HANDLE, 1),
          isClosed(STD_ERROR_HANDLE, 2)};
}

}  // namespace tabrix
