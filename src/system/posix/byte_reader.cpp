// Reading an open file or pipe on POSIX systems.
#include "system/byte_reader.h"

#include <atomic>
#include <cerrno>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/process_signals.h"

namespace tabrix {
namespace {

std::atomic<bool> gWatchStandardOutput{false};

// Waits until the descriptor has bytes (or its writer is done); ends the
// run when standard output's reader goes away meanwhile.
void waitForBytes(int descriptor) {
  pollfd watched[2] = {{descriptor, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
  for (;;) {
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;  // the read itself then tells what is wrong
    if ((watched[1].revents & (POLLERR | POLLHUP)) != 0) endAfterBrokenPipe();
    if (watched[0].revents != 0) return;
  }
}

bool waitsForBytes(int descriptor) {
  struct stat info {};
  return ::fstat(descriptor, &info) == 0 && !S_ISREG(info.st_mode);
}

class DescriptorReader : public ByteReader {
 public:
  explicit DescriptorReader(FileHandle handle)
      : handle_(std::move(handle)), waits_(waitsForBytes(handle_.descriptor())) {}

  std::int64_t read(char* buffer, std::size_t size) override {
    if (waits_ && gWatchStandardOutput.load(std::memory_order_relaxed)) {
      waitForBytes(handle_.descriptor());
    }
    for (;;) {
      const ssize_t got = ::read(handle_.descriptor(), buffer, size);
      if (got >= 0) {
        bytesRead_ += static_cast<std::uint64_t>(got);
        return got;
      }
      if (errno == EINTR) continue;
      failure_ = {ReadFailure::Kind::Read, errno, {}};
      return -1;
    }
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return bytesRead_; }
  bool mayWait() const override { return waits_; }

 private:
  FileHandle handle_;
  bool waits_;  // a pipe, FIFO or terminal, which may wait for bytes
  ReadFailure failure_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace

std::unique_ptr<ByteReader> fileReader(FileHandle handle) {
  return std::make_unique<DescriptorReader>(std::move(handle));
}

void watchStandardOutputWhileWaiting() { gWatchStandardOutput.store(true); }

bool readWouldWait(int descriptor, int milliseconds) {
  pollfd watched = {descriptor, POLLIN, 0};
  return ::poll(&watched, 1, milliseconds) == 0;
}

}  // namespace tabrix
