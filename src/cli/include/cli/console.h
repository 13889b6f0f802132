// The console: every message on standard error after "Tabrix: ", one
// message a line, broken to fit 80 columns only on a terminal; what the
// user asked to see (help, the version, the columns, the template) on
// standard output.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabrix {

inline constexpr std::size_t kConsoleWidth = 80;
inline constexpr std::string_view kMessagePrefix = "Tabrix: ";

// The lines of one text on a terminal: a line wider than 80 characters
// (each UTF-8 character one column) breaks at the last blank at or before
// column 80, and the rest continues
// on a line of its own that starts with two blanks. A word wider than the
// line, such as a long file name, is never split.
std::vector<std::string> consoleLayout(std::string_view text);

// The bytes that show lines of text, each escaped and with its line end,
// broken to fit 80 columns when forTerminal.
std::string consoleText(std::span<const std::string> lines, bool forTerminal);

// Writes one message on standard error, after "Tabrix: ".
void consoleMessage(std::string_view text);

// Writes lines without the prefix (the usage, the hint to --help) on
// standard error.
void consoleLines(std::span<const std::string> lines);

// Writes what the user asked for on standard output, bytes as they are.
// A reader that went away (a broken pipe) ends the program at once and
// quietly, as the tools of a pipeline do; another failure gets its message.
// Returns the exit status: 0, or 1 after such a message.
int writeStandardOutput(std::string_view bytes);

// The one way an unsuccessful run ends: its message, if any, then, where
// the console window would close with the program (see
// consoleClosesWithProgram), a pause of three seconds to read it. Returns
// the exit status, 1; the caller's open files close as it returns.
int endRunEarly(const std::optional<std::string>& message = std::nullopt);

}  // namespace tabrix
