// Console messages: every line is one blank and the message text (which
// starts with a blank of its own), kept within 80 columns.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

inline constexpr std::size_t kConsoleWidth = 80;

// The console lines that show one message: a line wider than 80 characters
// breaks at the last blank at or before column 80, and the rest continues on
// a line of its own that starts with two blanks. A word wider than the line,
// such as a long file name, is never split.
std::vector<std::string> consoleLayout(std::string_view text);

// The console lines of one message, each with its line end, as written.
std::string consoleText(std::string_view text);

// Writes one message to standard output.
void consoleLine(std::string_view text, std::FILE* out = stdout);

// Writes a note or a warning to standard error, after "Tabrix: ", on one
// line: it changes nothing in the run, and a pipeline that reads standard
// output never sees it.
void consoleNote(std::string_view text, std::FILE* out = stderr);

// The one way an unsuccessful run ends: its message, if any, then a pause of
// three seconds. Returns the exit status, 1; the caller's open files close as
// it returns. The message goes to standard output unless the table does.
int endRunEarly(const std::optional<std::string>& message, std::FILE* out = stdout);

}  // namespace tabrix
