#include "mapped_file_guard.h"

#include "driver/console.h"
#include "driver/file_system.h"
#include "driver/messages.h"

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <csignal>
#include <ctime>
#include <unistd.h>
#endif

namespace tabrix {

#ifndef _WIN32
namespace {

// A signal handler can reach only what stands ready in static storage.
char gMessage[4096];
std::size_t gMessageLength = 0;

extern "C" void onBusError(int) {
  removeTemporaryFileNow();
  if (write(STDOUT_FILENO, gMessage, gMessageLength) < 0) {
    // nothing more can be done from here
  }
  timespec pause{3, 0};
  while (nanosleep(&pause, &pause) != 0) {
  }
  _exit(1);
}

}  // namespace

void guardMappedFile(const std::string& auxFileName) {
  std::string message;
  for (const std::string& line :
       consoleLayout(messages::fill(messages::kAuxChanged, {.file = auxFileName}))) {
    message += line + "\n";
  }
  gMessageLength = std::min(message.size(), sizeof gMessage);
  std::memcpy(gMessage, message.data(), gMessageLength);
  struct sigaction action {};
  action.sa_handler = onBusError;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}
#else
// Windows reads the file into memory instead of mapping it.
void guardMappedFile(const std::string&) {}
#endif

}  // namespace tabrix
