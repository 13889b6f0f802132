// Telling an archive from an aux file by the first bytes; a compressed file
// is decompressed as far as an archive's first header to tell.
#include "input/opened_input.h"

#include <algorithm>
#include <cstring>

#include "input/content_kind.h"
#include "input/decompression.h"
#include "system/input_files.h"

namespace tabrix {
namespace {

// Bytes looked at to tell an archive: enough of a compressed file to
// decompress a tar's first header.
constexpr std::size_t kLookedAt = std::size_t{1} << 16;
constexpr std::size_t kArchiveHeader = 512;

// Some bytes already in memory, as a file.
class BytesReader : public ByteReader {
 public:
  explicit BytesReader(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - taken_);
    std::memcpy(buffer, bytes_.data() + taken_, count);
    taken_ += count;
    return static_cast<std::int64_t>(count);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return taken_; }

 private:
  std::string_view bytes_;
  std::size_t taken_ = 0;
  ReadFailure failure_;
};

// The first bytes as the file holds them, decompressed when they are
// compressed (as far as these bytes go).
std::string startOf(std::string_view bytes) {
  const ContentKind kind = recognizeContent(bytes);
  if (!isCompressed(kind)) return std::string(bytes);
  const std::unique_ptr<ByteReader> decompressor =
      decompressorOf(kind, std::make_unique<BytesReader>(bytes));
  if (decompressor == nullptr) return {};
  return takeFirstBytes(*decompressor, kArchiveHeader);
}

}  // namespace

std::unique_ptr<AuxInput> auxInputOf(std::unique_ptr<ByteReader> reader, InputSharing sharing) {
  std::string first = takeFirstBytes(*reader, kCompressionMagicBytes);
  return readAuxInput(decompressedReader(std::move(reader), std::move(first), sharing), 0, false,
                      sharing);
}

OpenedInput openInput(FileHandle file, InputSharing sharing) {
  OpenedInput opened;
  std::string first;
  // A regular file is looked at where it stands, so that it can be mapped
  // afterwards; anything else is read, and its first bytes given again.
  // A plain file shows its kind in its first header; only a compressed one
  // needs more bytes, to decompress that header.
  if (peekRegularFile(file, kArchiveHeader, first)) {
    if (isCompressed(recognizeContent(first))) peekRegularFile(file, kLookedAt, first);
    const ArchiveKind kind = archiveKindOf(startOf(first));
    if (kind == ArchiveKind::None) {
      opened.aux = openAuxInput(std::move(file), sharing);
      return opened;
    }
    opened.archive = openArchive(fileReader(std::move(file)));
    if (opened.archive == nullptr) opened.unreadableArchive = kind;
    return opened;
  }
  std::unique_ptr<ByteReader> reader = fileReader(std::move(file));
  first = takeFirstBytes(*reader, kLookedAt);
  const ArchiveKind kind = archiveKindOf(startOf(first));
  reader = prefixedReader(std::move(first), std::move(reader));
  if (kind == ArchiveKind::None) {
    opened.aux = auxInputOf(std::move(reader), sharing);
    return opened;
  }
  opened.archive = openArchive(std::move(reader));
  if (opened.archive == nullptr) opened.unreadableArchive = kind;
  return opened;
}

}  // namespace tabrix
