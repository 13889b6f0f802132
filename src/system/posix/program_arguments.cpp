// The command line on POSIX systems: the arguments as the shell passed them.
#include "system/program_arguments.h"

namespace tabrix {

std::vector<std::string> programArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::string programName(int argc, char** argv) {
  const std::string called = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::string name = called.substr(called.rfind('/') + 1);
  return name.empty() ? "Tabrix" : name;
}

ShellPatterns shellPatterns() { return {}; }

}  // namespace tabrix
