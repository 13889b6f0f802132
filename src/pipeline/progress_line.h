// One line of progress on standard error for long runs at a terminal: the
// bytes read of all inputs and their share (or the rate, when a pipe's
// size is not known), the files done and the rows written, shown once a
// run has taken two seconds, redrawn a few times a second and erased at the
// end, so that a finished run leaves the screen as it found it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "thread_safety.h"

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

// The progress line redrawn a few times a second by a thread of its own,
// from counters that sample reads without any lock, so that a terminal that
// blocks (XOFF, a slow link) never stalls the work. Nothing is shown
// unless the stream is a terminal and the thread can start.
class ProgressThread {
 public:
  ProgressThread(std::FILE* stream, std::function<Progress()> sample);
  ~ProgressThread() { stop(); }
  ProgressThread(const ProgressThread&) = delete;
  ProgressThread& operator=(const ProgressThread&) = delete;

  // Erases the line and ends the thread.
  void stop();

 private:
  void show();

  ProgressLine line_;
  std::function<Progress()> sample_;
  Mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ TABRIX_GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace tabrix
