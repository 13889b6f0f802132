// One line of progress on standard error for long runs at a terminal: bytes
// and molecules done and the share of the file (or the rate, for a pipe),
// or, for a run of many inputs, the inputs and rows done and the rate,
// shown once a run has taken two seconds, redrawn a few times a second and
// erased at the end, so that a finished run leaves the screen as it found
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tabrix {

// The text of the progress line: the bytes read and the share of the file,
// or, when its size is not known (a pipe), the bytes read and the rate over
// the seconds the run has taken.
std::string progressText(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                         std::uint64_t molecules, double seconds);

// The text of the progress line of a run of many inputs: the inputs done of
// those given so far, the rows written, and the inputs done a second.
std::string filesProgressText(std::uint64_t filesDone, std::uint64_t filesGiven,
                              std::uint64_t rows, double seconds);

class ProgressLine {
 public:
  // Shows nothing unless the stream is a terminal.
  ProgressLine(std::FILE* stream, std::uint64_t bytesTotal);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(std::uint64_t bytesDone, std::uint64_t molecules);
  void updateFiles(std::uint64_t filesDone, std::uint64_t filesGiven, std::uint64_t rows);
  void erase();

 private:
  // Whether it is time to draw the line again, and the seconds of the run.
  bool due(double& seconds);
  void show(std::string text);

  using Clock = std::chrono::steady_clock;
  std::FILE* stream_;
  bool enabled_;
  std::uint64_t bytesTotal_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point shown_{};
  std::size_t width_ = 0;  // characters on screen
};

}  // namespace tabrix
