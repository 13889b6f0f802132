// The command line on Windows: the wide command line, as typed.
#include "system/program_arguments.h"

#include <cwchar>

#include "system/windows_names.h"

namespace tabrix {
namespace {

// The wide command line holds every name as typed; the narrow argv only
// those the ANSI code page can spell. The program's name comes first.
std::vector<std::string> wideCommandLine() {
  int count = 0;
  wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wideArguments != nullptr && i < count; ++i) {
    arguments.push_back(narrow(wideArguments[i], static_cast<int>(std::wcslen(wideArguments[i]))));
  }
  if (wideArguments != nullptr) LocalFree(wideArguments);
  return arguments;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::vector<std::string> arguments = wideCommandLine();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  // Messages name files in UTF-8: a console shows them so when told.
  SetConsoleOutputCP(CP_UTF8);
  return arguments;
}

std::string programName(int argc, char** argv) {
  (void)argc;
  (void)argv;
  const std::vector<std::string> arguments = wideCommandLine();
  std::string name = arguments.empty() ? "" : arguments.front();
  name = name.substr(name.find_last_of("/\\:") + 1);
  if (name.size() > 4) {
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (suffix == ".exe") name.resize(name.size() - 4);
  }
  return name.empty() ? "Tabrix" : name;
}

ShellPatterns shellPatterns() { return {.programExpands = true, .ignoreCase = true, .backslashSeparates = true}; }

}  // namespace tabrix
