/*
 * Keeps one progress line on a terminal, redrawn in place by a carriage return without a newline.
 * Both update methods ask due() whether it is time, have the matching text function form the line,
 * and pass it to show(). show() leaves the length of its text in width_, from which erase() knows
 * how much to blank out. Call erase() before writing other text to the same terminal, or that text
 * continues the progress line.
 */
#include "cli/progress_line.h"

#include <algorithm>

#include "system/terminal.h"

namespace tabrix {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(2);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

std::string progressText(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                         std::uint64_t molecules, double seconds) {
  const std::string count =
      std::to_string(molecules) + (molecules == 1 ? " molecule" : " molecules");
  // A total of 0 stands for an unknown size, so this return also keeps the division below from
  // dividing by zero.
  if (bytesTotal == 0) {
    // A pipe: its size is not known, its rate is.
    const auto rate = static_cast<std::uint64_t>(seconds > 0 ? static_cast<double>(bytesDone) / seconds : 0);
    return "  Tabrix: " + megabytes(bytesDone) + " read (" + megabytes(rate) + "/s), " + count;
  }
  // Capped because more bytes may be read than the total told: 150 of 100 shows 100%, not 150%.
  const std::uint64_t percent = std::min<std::uint64_t>(100, bytesDone * 100 / bytesTotal);
  return "  Tabrix: " + megabytes(bytesDone) + " of " + megabytes(bytesTotal) + " (" +
         std::to_string(percent) + "%), " + count;
}

ProgressLine::ProgressLine(std::FILE* stream, std::uint64_t bytesTotal)
    : stream_(stream),
      enabled_(isTerminal(stream)),
      bytesTotal_(bytesTotal) {}

ProgressLine::~ProgressLine() { erase(); }

std::string filesProgressText(std::uint64_t filesDone, std::uint64_t filesGiven,
                              std::uint64_t rows, double seconds) {
  const auto rate =
      static_cast<std::uint64_t>(seconds > 0 ? static_cast<double>(filesDone) / seconds : 0);
  return "  Tabrix: " + std::to_string(filesDone) + " of " + std::to_string(filesGiven) +
         " files, " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " (" +
         std::to_string(rate) + " files/s)";
}

bool ProgressLine::due(double& seconds) {
  if (!enabled_) return false;
  const Clock::time_point now = Clock::now();
  if (now - started_ < kQuietStart || now - shown_ < kRedrawEvery) return false;
  // Set only when a redraw is granted, so refused calls do not push the next one back.
  shown_ = now;
  seconds = std::chrono::duration<double>(now - started_).count();
  return true;
}

void ProgressLine::update(std::uint64_t bytesDone, std::uint64_t molecules) {
  double seconds = 0;
  if (due(seconds)) show(progressText(bytesDone, bytesTotal_, molecules, seconds));
}

void ProgressLine::updateFiles(std::uint64_t filesDone, std::uint64_t filesGiven,
                               std::uint64_t rows) {
  double seconds = 0;
  if (due(seconds)) show(filesProgressText(filesDone, filesGiven, rows, seconds));
}

void ProgressLine::show(std::string text) {
  const std::size_t length = text.size();
  // Blanks cover the rest of a longer earlier text: after 40 characters, a text of 37 gets 3
  // blanks, and width_ becomes 37.
  if (length < width_) text.append(width_ - length, ' ');
  width_ = length;
  std::fprintf(stream_, "\r%s", text.c_str());
  std::fflush(stream_);
}

void ProgressLine::erase() {
  if (!enabled_ || width_ == 0) return;
  std::fprintf(stream_, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stream_);
  width_ = 0;
}

}  // namespace tabrix
