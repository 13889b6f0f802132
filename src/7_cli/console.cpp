/*
 * Wraps console messages and writes them out. consoleLayout breaks the text, consoleText adds line
 * ends, and consoleLine writes and flushes the result, also for endRunEarly; consoleNote skips the
 * wrapping.
 */
#include "cli/console.h"

#include <chrono>
#include <utility>
#include <thread>

namespace tabrix {
namespace {

constexpr std::string_view kContinuation = "  ";

}  // namespace

std::vector<std::string> consoleLayout(std::string_view text) {
  std::vector<std::string> lines;
  std::string rest(1, ' ');
  rest += text;
  while (rest.size() > kConsoleWidth) {
    // Break candidates are blanks after the line's leading blanks.
    std::size_t lead = 0;
    while (lead < rest.size() && rest[lead] == ' ') ++lead;
    // Index 79 is column 80. A hit before lead means the first word overruns the line, so the
    // break moves to the blank after it.
    std::size_t cut = rest.rfind(' ', kConsoleWidth - 1);
    if (cut == std::string::npos || cut < lead) cut = rest.find(' ', lead);
    if (cut == std::string::npos) break;
    std::size_t end = cut;
    while (end > lead && rest[end - 1] == ' ') --end;
    std::size_t next = cut;
    while (next < rest.size() && rest[next] == ' ') ++next;
    // Only blanks follow the break; dropping them avoids a blank last line.
    if (next == rest.size()) {
      rest.resize(end);
      break;
    }
    lines.push_back(rest.substr(0, end));
    // Two blanks replace at least three characters (blank, word, blank), so rest shrinks each pass
    // and the loop ends.
    std::string continuation(kContinuation);
    continuation += std::string_view(rest).substr(next);
    rest = std::move(continuation);
  }
  lines.push_back(rest);
  return lines;
}

std::string consoleText(std::string_view text) {
  std::string lines;
  for (const std::string& line : consoleLayout(text)) lines += line + "\n";
  return lines;
}

void consoleLine(std::string_view text, std::FILE* out) {
  const std::string lines = consoleText(text);
  std::fwrite(lines.data(), 1, lines.size(), out);
  std::fflush(out);
}

void consoleNote(std::string_view text, std::FILE* out) {
  std::string line = "Tabrix: ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

int endRunEarly(const std::optional<std::string>& message, std::FILE* out) {
  // Flushed by consoleLine, so it shows before the pause.
  if (message) consoleLine(*message, out);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  return 1;
}

}  // namespace tabrix
