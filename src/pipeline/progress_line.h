// One line of progress on standard error for long runs at a terminal: the
// bytes read of all inputs and their share (or the rate, when a pipe's
// size is not known), the files done and the rows written, shown once a
// run has taken two seconds, redrawn a few times a second and erased at the
// end, so that a finished run leaves the screen as it found it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tabrix {

struct Progress {
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;  // 0 when not known
  std::uint64_t filesDone = 0;
  std::uint64_t files = 0;
  std::uint64_t rows = 0;
};

// The text of the progress line after the run has taken seconds.
std::string progressText(const Progress& progress, double seconds);

class ProgressLine {
 public:
  // Shows nothing unless the stream is a terminal.
  explicit ProgressLine(std::FILE* stream);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool enabled() const { return enabled_; }
  void update(const Progress& progress);
  void erase();

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* stream_;
  bool enabled_;
  Clock::time_point started_ = Clock::now();
  std::size_t width_ = 0;  // characters on screen
};

}  // namespace tabrix
