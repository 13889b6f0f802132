// Reading an open file or pipe on Windows.
#include "system/byte_reader.h"

#include "system/windows_names.h"

namespace tabrix {
namespace {

class HandleReader : public ByteReader {
 public:
  explicit HandleReader(FileHandle handle)
      : handle_(std::move(handle)), waits_(GetFileType(handleOf(handle_.descriptor())) != FILE_TYPE_DISK) {}

  std::int64_t read(char* buffer, std::size_t size) override {
    const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_.descriptor()), buffer, piece, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) return 0;  // the writer of a pipe is done
      failure_ = {ReadFailure::Kind::Read, static_cast<int>(error), {}};
      return -1;
    }
    bytesRead_ += got;
    return got;
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return bytesRead_; }
  bool mayWait() const override { return waits_; }

 private:
  FileHandle handle_;
  bool waits_;  // a pipe or console, which may wait for bytes
  ReadFailure failure_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace

std::unique_ptr<ByteReader> fileReader(FileHandle handle) {
  return std::make_unique<HandleReader>(std::move(handle));
}

// A broken pipe on Windows shows only when the table is written.
void watchStandardOutputWhileWaiting() {}

// Only a pipe tells what it holds; a console is taken never to wait.
bool readWouldWait(int descriptor, int milliseconds) {
  const HANDLE handle = handleOf(descriptor);
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  for (int waited = 0;; waited += 10) {
    DWORD available = 0;
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return false;  // bytes to read, or a writer done
    }
    if (waited >= milliseconds) return true;
    Sleep(10);
  }
}

}  // namespace tabrix
