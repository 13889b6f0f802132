// Tabrix: converts a KYRAL aux file into a tab-delimited table.
#include <csignal>
#include <string_view>
#include <vector>

#include "driver/program_run.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A console that went away must not end the conversion half-way.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tabrix::runTabrix(arguments);
}
