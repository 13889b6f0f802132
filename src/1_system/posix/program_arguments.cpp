// The command line on POSIX systems: the arguments as the shell passed them.
#include "system/program_arguments.h"

namespace tabrix {

std::vector<std::string> programArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

}  // namespace tabrix
