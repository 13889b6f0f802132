// Reading an open file or pipe on POSIX systems.
#include "system/byte_reader.h"

#include <cerrno>

#include <unistd.h>

namespace tabrix {
namespace {

class DescriptorReader : public ByteReader {
 public:
  explicit DescriptorReader(FileHandle handle) : handle_(std::move(handle)) {}

  std::int64_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(handle_.descriptor(), buffer, size);
      // Zero means the end of the input; a pipe may give fewer bytes than asked, so a short count
      // is not the end.
      if (got >= 0) {
        bytesRead_ += static_cast<std::uint64_t>(got);
        return got;
      }
      // A signal interrupted the call before it took any byte, so repeating it loses nothing.
      if (errno == EINTR) continue;
      // Set only here, so reaching the end of the input leaves failure_ untouched.
      failure_ = {ReadFailure::Kind::Read, errno, {}};
      return -1;
    }
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return bytesRead_; }

 private:
  FileHandle handle_;
  ReadFailure failure_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace

std::unique_ptr<ByteReader> fileReader(FileHandle handle) {
  return std::make_unique<DescriptorReader>(std::move(handle));
}

}  // namespace tabrix
