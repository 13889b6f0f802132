// Tabrix: converts a KYRAL aux file into a tab-delimited table.
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "driver/file_system.h"
#include "driver/program_run.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A console that went away must not end the conversion half-way.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  // A table larger than the user's file size limit is a write error with a
  // message, not the end of the program with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const std::vector<std::string> texts = tabrix::programArguments(argc, argv);
  const std::vector<std::string_view> arguments(texts.begin(), texts.end());
  return tabrix::runTabrix(arguments);
}
