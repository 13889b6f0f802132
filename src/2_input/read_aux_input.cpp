// The aux input read in pieces: a buffer that holds the bytes from the
// reader's current block on, refilled from a file, a pipe or a
// decompressor, and that grows only as far as the largest block needs.
#include <cstdlib>
#include <cstring>
#include <new>

#include "input/aux_input.h"

namespace tabrix {
namespace {

// Bytes read at a time (the buffer's first size is four pieces): large
// for an input read alone, small for one of many read at once, whose
// buffers then add up to little.
constexpr std::size_t kPieceAlone = std::size_t{1} << 20;
constexpr std::size_t kPieceShared = std::size_t{64} << 10;

class ReadAuxInput : public AuxInput {
 public:
  ReadAuxInput(std::unique_ptr<ByteReader> reader, std::uint64_t fileSize, bool readsWholeFile,
               std::size_t piece)
      : reader_(std::move(reader)), fileSize_(fileSize), readsWholeFile_(readsWholeFile),
        piece_(piece) {}
  ~ReadAuxInput() override { std::free(buffer_); }
  ReadAuxInput(const ReadAuxInput&) = delete;
  ReadAuxInput& operator=(const ReadAuxInput&) = delete;

  std::string_view from(std::uint64_t offset, std::size_t wanted) override {
    // What lies before offset is no longer needed; it is dropped when the
    // buffer needs room, so that a block costs no copy of the bytes after it.
    const std::uint64_t drop = offset > base_ ? offset - base_ : 0;
    start_ += static_cast<std::size_t>(drop < filled_ - start_ ? drop : filled_ - start_);
    base_ += drop;
    while (filled_ - start_ < wanted && !ended_) fill();
    return {buffer_ + start_, filled_ - start_};
  }

  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return reader_->fileBytesRead(); }
  std::uint64_t fileSize() const override { return fileSize_; }
  bool mapped() const override { return false; }

 private:
  void makeRoom() {
    if (capacity_ - filled_ >= piece_) return;
    if (start_ > 0) {
      std::memmove(buffer_, buffer_ + start_, filled_ - start_);
      filled_ -= start_;
      start_ = 0;
    }
    if (capacity_ - filled_ >= piece_) return;
    // A block longer than the buffer: twice as much room, so that growing
    // costs a copy of each byte at most once on average.
    const std::size_t capacity = capacity_ == 0 ? 4 * piece_ : 2 * capacity_;
    void* grown = std::realloc(buffer_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    buffer_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }

  void fill() {
    makeRoom();
    const std::int64_t got = reader_->read(buffer_ + filled_, capacity_ - filled_);
    if (got > 0) {
      filled_ += static_cast<std::size_t>(got);
      return;
    }
    ended_ = true;
    if (got < 0) {
      failure_ = reader_->failure();
    } else if (readsWholeFile_ && reader_->fileBytesRead() < fileSize_) {
      failure_.kind = ReadFailure::Kind::Changed;  // shortened while it was read
    }
  }

  std::unique_ptr<ByteReader> reader_;
  std::uint64_t fileSize_;
  bool readsWholeFile_;  // a regular file read as it is: it must give all its bytes
  std::size_t piece_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t start_ = 0;   // where base_ stands in the buffer
  std::size_t filled_ = 0;  // the end of the bytes read
  std::uint64_t base_ = 0;
  bool ended_ = false;
  ReadFailure failure_;
};

}  // namespace

std::unique_ptr<AuxInput> readAuxInput(std::unique_ptr<ByteReader> reader, std::uint64_t fileSize,
                                       bool readsWholeFile, InputSharing sharing) {
  return std::make_unique<ReadAuxInput>(std::move(reader), fileSize, readsWholeFile,
                                        sharing == InputSharing::Alone ? kPieceAlone : kPieceShared);
}

}  // namespace tabrix
