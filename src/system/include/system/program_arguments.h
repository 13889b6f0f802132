// The program's command line.
#pragma once

#include <string>
#include <vector>

namespace tabrix {

// The program's arguments, without the program name, as UTF-8 texts. On
// Windows they come from the wide command line, so that a name outside the
// ANSI code page is passed on as typed, and the console is set to show the
// UTF-8 that messages are written in.
std::vector<std::string> programArguments(int argc, char** argv);

// The name the program was called by, without its folder (on Windows also
// without ".exe"), for the usage and the hint to --help: "tabrix" when it
// was started through a link of that name. "Tabrix" when the system tells
// none.
std::string programName(int argc, char** argv);

// How the system's shells pass patterns (*.aux) and names: a POSIX shell
// expands a pattern before the program starts, cmd and PowerShell pass it
// on as typed, for the program to expand, in a file system whose names
// ignore letter case and take "\" between folders.
struct ShellPatterns {
  bool programExpands = false;
  bool ignoreCase = false;
  bool backslashSeparates = false;
};
ShellPatterns shellPatterns();

}  // namespace tabrix
