/*
 * Writes messages to standard error and result bytes to standard output. A message passes from
 * consoleMessage through consoleLines to consoleText, which escapes each line and, for a terminal
 * only, has consoleLayout wrap it. A failed write to standard output ends in endRunEarly, whose 1
 * is handed back to the caller.
 */
#include "cli/console.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>
#include <utility>

#include "cli/messages.h"
#include "table/terminal_text.h"
#include "system/file_handle.h"
#include "system/process_signals.h"
#include "system/replacement_file.h"
#include "system/system_errors.h"
#include "system/terminal.h"

namespace tabrix {
namespace {

constexpr std::string_view kContinuation = "  ";

// Where the character after the first count characters of a UTF-8 text
// begins (its size when the text is no longer): a terminal gives each
// character one column, however many bytes it takes.
std::size_t afterColumns(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t column = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a character and take no column. With count 1, "éa" gives
    // 2: both bytes of "é" are passed before "a" is reached.
    const bool continuation = (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80;
    if (!continuation && column++ == count) break;
  }
  return at;
}

}  // namespace

std::vector<std::string> consoleLayout(std::string_view text) {
  std::vector<std::string> lines;
  std::string rest(text);
  for (std::size_t width = afterColumns(rest, kConsoleWidth); width < rest.size();
       width = afterColumns(rest, kConsoleWidth)) {
    // Break candidates are blanks after the line's leading blanks.
    std::size_t lead = 0;
    while (lead < rest.size() && rest[lead] == ' ') ++lead;
    // The search includes the byte at width itself, so a line that fills the width exactly before
    // a blank stays whole.
    std::size_t cut = rest.rfind(' ', width);
    // A word too long for the width is left whole, and the line runs on to the next blank. A cut
    // inside the leading blanks must not be used: the rest would come back unchanged and the loop
    // would never end.
    if (cut == std::string::npos || cut < lead) cut = rest.find(' ', lead);
    if (cut == std::string::npos) break;
    std::size_t end = cut;
    while (end > lead && rest[end - 1] == ' ') --end;
    std::size_t next = cut;
    while (next < rest.size() && rest[next] == ' ') ++next;
    // Only blanks follow the cut: they are dropped, as a continuation would hold nothing but its
    // indent.
    if (next == rest.size()) {
      rest.resize(end);
      break;
    }
    lines.push_back(rest.substr(0, end));
    std::string continuation(kContinuation);
    continuation += std::string_view(rest).substr(next);
    rest = std::move(continuation);
  }
  lines.push_back(rest);
  return lines;
}

std::string consoleText(std::span<const std::string> lines, bool forTerminal) {
  std::string text;
  for (const std::string& line : lines) {
    // Escaped before the layout, so that the width is measured on the text as it is shown.
    const std::string shown = escapedText(line);
    if (!forTerminal) {
      text += shown + "\n";
      continue;
    }
    for (const std::string& part : consoleLayout(shown)) text += part + "\n";
  }
  return text;
}

void consoleLines(std::span<const std::string> lines) {
  const std::string text = consoleText(lines, isTerminal(stderr));
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void consoleMessage(std::string_view text) {
  try {
    const std::string line = std::string(kMessagePrefix) + std::string(text);
    consoleLines(std::span(&line, 1));
  } catch (const std::bad_alloc&) {
    // No memory to lay the message out: it goes out byte by byte, a
    // control character as a question mark.
    std::fwrite(kMessagePrefix.data(), 1, kMessagePrefix.size(), stderr);
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      // The test needs the unsigned byte: where char is signed, bytes from 128 on would count as
      // below 0x20 and UTF-8 text would become question marks.
      std::fputc(byte < 0x20 || byte == 0x7f ? '?' : c, stderr);
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
}

int writeStandardOutput(std::string_view bytes) {
  ReplacementFile out = ReplacementFile::standardOutput();
  int error = 0;
  if (writeAll(out.descriptor(), bytes, error)) return 0;
  if (isBrokenPipe(error)) endAfterBrokenPipe();
  return endRunEarly(messages::fill(messages::kStandardOutputFailed,
                                    {.reason = systemErrorText(error)}));
}

int endRunEarly(const std::optional<std::string>& message) {
  if (message) consoleMessage(*message);
  // The wait leaves time to read the message before the console goes.
  if (consoleClosesWithProgram()) std::this_thread::sleep_for(std::chrono::seconds(3));
  return 1;
}

}  // namespace tabrix
