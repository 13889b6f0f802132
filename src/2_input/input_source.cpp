#include "input/input_source.h"

#include <utility>

#include "failing_reader.h"
#include "input/decompression.h"
#include "system/file_reading.h"

namespace tabrix {
namespace {

// Bytes of a tar's first header: a compressed input is decompressed until
// that many are out (or it ends), however large its compressed blocks.
constexpr std::size_t kArchiveHeader = 512;

// A regular file read front to back from an offset on, by offset, so that
// what was looked at before is not read twice.
class FileReaderAt : public ByteReader {
 public:
  FileReaderAt(FileHandle file, std::uint64_t offset) : file_(std::move(file)), offset_(offset) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    int error = 0;
    const std::int64_t got = readAt(file_, offset_, buffer, size, error);
    if (got < 0) {
      failure_ = {ReadFailure::Kind::Read, error, {}};
      return -1;
    }
    offset_ += static_cast<std::uint64_t>(got);
    read_ += static_cast<std::uint64_t>(got);
    return got;
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return read_; }

 private:
  FileHandle file_;
  std::uint64_t offset_;
  std::uint64_t read_ = 0;
  ReadFailure failure_;
};

// A stream or an archive from its raw bytes, of which the first are
// already taken.
InputSource fromStream(std::unique_ptr<ByteReader> raw, std::string first, bool mayBeArchive) {
  InputSource source;
  const ContentKind kind = recognizeContent(first);
  std::string start = first;
  std::unique_ptr<ByteReader> plain = prefixedReader(std::move(first), std::move(raw));
  if (isCompressed(kind)) {
    std::unique_ptr<Decompressor> decompressor = decompressorOf(kind, std::move(plain));
    if (decompressor == nullptr) {
      source.bytes = std::make_unique<FailingReader>(
          ReadFailure{ReadFailure::Kind::Unsupported, 0, std::string(contentKindName(kind))});
      source.progress = source.bytes.get();
      return source;
    }
    start = takeFirstBytes(*decompressor, kArchiveHeader);
    source.memory = decompressor->memory();
    plain = prefixedReader(start, std::move(decompressor));
  }
  source.firstBytes = start;
  source.progress = plain.get();
  source.archiveKind = mayBeArchive ? archiveKindOf(start) : ArchiveKind::None;
  if (source.archiveKind != ArchiveKind::None) {
    source.kind = InputSource::Kind::Archive;
    source.archive = openArchive(std::move(plain));
    source.progress = source.archive != nullptr ? nullptr : source.progress;
  } else {
    source.kind = InputSource::Kind::Stream;
    source.bytes = std::move(plain);
  }
  return source;
}

}  // namespace

InputSource openSource(FileHandle file) {
  const FileIdentity identity = identifyOpenFile(file);
  if (!identity.regular) {
    std::unique_ptr<ByteReader> reader = fileReader(std::move(file));
    std::string first = takeFirstBytes(*reader, kArchiveHeader);
    return fromStream(std::move(reader), std::move(first), true);
  }
  const std::uint64_t start = currentOffset(file);
  const std::uint64_t size = identity.size > start ? identity.size - start : 0;
  std::string first(kSniffedBytes, '\0');
  int error = 0;
  const std::int64_t got = readAt(file, start, first.data(), first.size(), error);
  first.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const ContentKind kind = recognizeContent(first);
  if (got >= 0 && !isCompressed(kind) && archiveKindOf(first) == ArchiveKind::None) {
    InputSource source;
    source.kind = InputSource::Kind::File;
    source.file = std::move(file);
    source.start = start;
    source.size = size;
    source.firstBytes = std::move(first);
    return source;
  }
  // A compressed file or an archive is read front to back, after the bytes
  // already looked at; a failed read shows when the stream is read.
  const std::uint64_t taken = first.size();
  return fromStream(std::make_unique<FileReaderAt>(std::move(file), start + taken), std::move(first),
                    true);
}

InputSource memberSource(std::unique_ptr<ByteReader> member) {
  std::string first = takeFirstBytes(*member, kArchiveHeader);
  return fromStream(std::move(member), std::move(first), false);
}

}  // namespace tabrix
