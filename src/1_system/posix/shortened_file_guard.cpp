// The guard against an aux file shortened while mapped, on POSIX systems.
#include "system/shortened_file_guard.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "system/replacement_file.h"

namespace tabrix {
namespace {

// A signal handler can reach only what stands ready in static storage.
char gMessage[4096];
std::size_t gMessageLength = 0;

extern "C" void onBusError(int) {
  removeTemporaryFilesNow();
  if (write(STDOUT_FILENO, gMessage, gMessageLength) < 0) {
    // nothing more can be done from here
  }
  timespec pause{3, 0};
  while (nanosleep(&pause, &pause) != 0) {
  }
  _exit(1);
}

}  // namespace

void guardAgainstShortenedFile(std::string_view consoleText) {
  gMessageLength = std::min(consoleText.size(), sizeof gMessage);
  std::memcpy(gMessage, consoleText.data(), gMessageLength);
  struct sigaction action {};
  action.sa_handler = onBusError;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace tabrix
