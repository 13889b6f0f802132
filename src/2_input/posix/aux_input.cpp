// The aux input on POSIX systems: a regular file that is not compressed is
// mapped a window at a time, so that its bytes are never copied; anything
// else is read in pieces.
#include "input/aux_input.h"

#include <algorithm>
#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/content_kind.h"
#include "input/decompression.h"

namespace tabrix {
namespace {

// The window maps at least this much of the file, and twice what the reader
// asks for from the window's start when that is more: a molecule block of
// any size fits, and the memory held stays at the window, whatever the
// file's size. The window slides: what lies behind the reader is let go,
// and only the newly mapped part is read in.
constexpr std::uint64_t kWindow = std::uint64_t{32} << 20;

std::uint64_t pageSize() {
  static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Sets up the pages of a mapped range at once: far cheaper than one page
// fault per page when the file is in the page cache. A system without the
// advice takes the faults instead.
void readIn(const char* address, std::uint64_t length) {
#if defined(__linux__)
  constexpr int kPopulateRead = 22;  // MADV_POPULATE_READ, Linux 5.14, missing from older headers
  ::madvise(const_cast<char*>(address), static_cast<std::size_t>(length), kPopulateRead);
#else
  ::madvise(const_cast<char*>(address), static_cast<std::size_t>(length), MADV_WILLNEED);
#endif
}

class MappedAuxInput : public AuxInput {
 public:
  MappedAuxInput(FileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  ~MappedAuxInput() override { unmap(); }
  MappedAuxInput(const MappedAuxInput&) = delete;
  MappedAuxInput& operator=(const MappedAuxInput&) = delete;

  std::string_view from(std::uint64_t offset, std::size_t wanted) override {
    if (offset >= size_ || failure_.kind != ReadFailure::Kind::None) return {};
    const std::uint64_t end = std::min<std::uint64_t>(size_, offset + wanted);
    if (map_ == nullptr || offset < mapStart_) {
      mapFresh(offset, end);
    } else {
      if (offset - mapStart_ >= kWindow / 2) letGoBefore(offset / pageSize() * pageSize());
      if (end > mapStart_ + mapLength_) extend(end);
    }
    if (map_ == nullptr) return {};
    read_ = std::max(read_, end);
    return {map_ + (offset - mapStart_), static_cast<std::size_t>(mapStart_ + mapLength_ - offset)};
  }

  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return read_; }
  std::uint64_t fileSize() const override { return size_; }
  bool mapped() const override { return true; }

 private:
  std::uint64_t lengthFor(std::uint64_t start, std::uint64_t end) const {
    return std::min(size_ - start, std::max(kWindow, 2 * (end - start)));
  }

  void mapFresh(std::uint64_t offset, std::uint64_t end) {
    unmap();
    const std::uint64_t start = offset / pageSize() * pageSize();
    const std::uint64_t length = lengthFor(start, end);
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* address = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, flags,
                           file_.descriptor(), static_cast<off_t>(start));
    if (address == MAP_FAILED) {
      failure_ = {ReadFailure::Kind::Read, errno, {}};
      return;
    }
    map_ = static_cast<const char*>(address);
    mapStart_ = start;
    mapLength_ = length;
  }

  void letGoBefore(std::uint64_t start) {
    if (start <= mapStart_ || start >= mapStart_ + mapLength_) return;
    ::munmap(const_cast<char*>(map_), static_cast<std::size_t>(start - mapStart_));
    map_ += start - mapStart_;
    mapLength_ -= start - mapStart_;
    mapStart_ = start;
  }

  void extend(std::uint64_t end) {
    const std::uint64_t length = lengthFor(mapStart_, end);
#if defined(__linux__)
    void* address = ::mremap(const_cast<char*>(map_), static_cast<std::size_t>(mapLength_),
                             static_cast<std::size_t>(length), MREMAP_MAYMOVE);
    if (address != MAP_FAILED) {
      map_ = static_cast<const char*>(address);
      readIn(map_ + mapLength_, length - mapLength_);
      mapLength_ = length;
      return;
    }
#endif
    mapFresh(mapStart_, end);
  }

  void unmap() {
    if (map_ != nullptr) ::munmap(const_cast<char*>(map_), static_cast<std::size_t>(mapLength_));
    map_ = nullptr;
  }

  FileHandle file_;
  std::uint64_t size_;
  const char* map_ = nullptr;
  std::uint64_t mapStart_ = 0;
  std::uint64_t mapLength_ = 0;
  std::uint64_t read_ = 0;
  ReadFailure failure_;
};

// The first bytes of a regular file, read without moving its position.
std::string firstBytesOf(const FileHandle& file) {
  std::string bytes(kCompressionMagicBytes, '\0');
  const ssize_t got = ::pread(file.descriptor(), bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace

std::unique_ptr<AuxInput> openAuxInput(FileHandle file, InputSharing sharing) {
  struct stat info {};
  const bool regular = ::fstat(file.descriptor(), &info) == 0 && S_ISREG(info.st_mode);
  const std::uint64_t size = regular ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (sharing == InputSharing::Alone && regular && size > 0 &&
      !isCompressed(recognizeContent(firstBytesOf(file)))) {
    return std::make_unique<MappedAuxInput>(std::move(file), size);
  }
  std::unique_ptr<ByteReader> reader = fileReader(std::move(file));
  std::string first = takeFirstBytes(*reader, kCompressionMagicBytes);
  const bool compressed = isCompressed(recognizeContent(first));
  return readAuxInput(decompressedReader(std::move(reader), std::move(first), sharing), size,
                      regular && !compressed, sharing);
}

}  // namespace tabrix
