// The command line on Windows: the wide command line, as typed.
#include "system/program_arguments.h"

#include <cwchar>

#include "system/windows_names.h"

namespace tabrix {

std::vector<std::string> programArguments(int argc, char** argv) {
  (void)argc;
  (void)argv;
  // The wide command line holds every name as typed; the narrow argv only
  // those the ANSI code page can spell.
  int count = 0;
  wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wideArguments != nullptr && i < count; ++i) {
    arguments.push_back(narrow(wideArguments[i], static_cast<int>(std::wcslen(wideArguments[i]))));
  }
  if (wideArguments != nullptr) LocalFree(wideArguments);
  // Messages name files in UTF-8: a console shows them so when told.
  SetConsoleOutputCP(CP_UTF8);
  return arguments;
}

}  // namespace tabrix
