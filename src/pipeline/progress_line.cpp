/*
 * Formats a run's counters into one line of text and keeps that line current on a terminal from a
 * thread of its own. The thread's loop waits, samples the counters and passes them to the line,
 * which overwrites what it drew before. Stopping wakes the loop, which erases the line and ends
 * before the join returns. A stream that is no terminal gets neither thread nor output.
 */
#include "progress_line.h"

#include <algorithm>
#include <exception>

#include "system/terminal.h"

namespace tabrix {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(2);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string progressText(const Progress& progress, double seconds) {
  std::string text = "  Tabrix: " + megabytes(progress.bytesDone);
  if (progress.bytesTotal == 0) {
    // A pipe: its size is not known, its rate is.
    const auto rate = static_cast<std::uint64_t>(
        seconds > 0 ? static_cast<double>(progress.bytesDone) / seconds : 0);
    text += " read (" + megabytes(rate) + "/s), ";
  } else {
    // A whole percent, rounded down and held at 100: 3 MB of 8 MB gives 37.
    const std::uint64_t percent =
        std::min<std::uint64_t>(100, progress.bytesDone * 100 / progress.bytesTotal);
    text += " of " + megabytes(progress.bytesTotal) + " (" + std::to_string(percent) + "%), ";
  }
  if (progress.files > 1) {
    text += std::to_string(progress.filesDone) + " of " + std::to_string(progress.files) +
            " files, " + counted(progress.rows, "row", "rows");
  } else {
    text += counted(progress.rows, "molecule", "molecules");
  }
  return text;
}

ProgressLine::ProgressLine(std::FILE* stream) : stream_(stream), enabled_(isTerminal(stream)) {}

ProgressLine::~ProgressLine() { erase(); }

void ProgressLine::update(const Progress& progress) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - started_ < kQuietStart) return;
  std::string text =
      progressText(progress, std::chrono::duration<double>(now - started_).count());
  const std::size_t length = text.size();
  // Spaces cover the tail of a longer text drawn before: after 60 characters, a text of 55 gets 5
  // more. The width kept is 55, as those spaces need no erasing.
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

ProgressThread::ProgressThread(std::FILE* stream, std::function<Progress()> sample)
    : line_(stream), sample_(std::move(sample)) {
  if (!line_.enabled()) return;
  try {
    thread_ = std::thread([this] { show(); });
  } catch (const std::exception&) {
    // The run goes on without its progress line.
  }
}

void ProgressThread::stop() {
  {
    // Set under the lock, so that the loop cannot find the flag unset and then miss the wake-up
    // before it waits.
    const MutexLock lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
  // Not joinable when no thread started or an earlier call joined it, so stop() can run again from
  // the destructor.
  if (thread_.joinable()) thread_.join();
}

void ProgressThread::show() {
  try {
    for (;;) {
      {
        MutexLock lock(mutex_);
        const auto due = std::chrono::steady_clock::now() + kRedrawEvery;
        while (!stopped_ && std::chrono::steady_clock::now() < due) lock.waitUntil(wake_, due);
        if (stopped_) break;
      }
      // Drawn without the lock, which stop() takes.
      line_.update(sample_());
    }
    line_.erase();
  } catch (const std::exception&) {
    // Memory for the line ran out: the run goes on without it.
  }
}

}  // namespace tabrix
