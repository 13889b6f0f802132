#include "input/input_source.h"

#include <optional>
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
// what was looked at before is not read twice. Several readers may share
// the file: a tar's hard link reads it again. A file that is written while
// it is read fails at its end, where the reading of its bytes is over.
class FileReaderAt : public ByteReader {
 public:
  // counted: bytes of the file before offset that count as read; opened:
  // the file as it stood before any byte was read.
  FileReaderAt(std::shared_ptr<const FileHandle> file, std::uint64_t offset, std::uint64_t counted,
               const FileIdentity& opened)
      : file_(std::move(file)), offset_(offset), read_(counted), opened_(opened) {}
  std::int64_t read(char* buffer, std::size_t size) override {
    int error = 0;
    const std::int64_t got = readAt(*file_, offset_, buffer, size, error);
    if (got < 0) {
      failure_ = {ReadFailure::Kind::Read, error, {}};
      return -1;
    }
    if (got == 0 && size > 0 && !sameVersion(opened_, identifyOpenFile(*file_))) {
      failure_ = {ReadFailure::Kind::Changed, 0, {}};
      return -1;
    }
    offset_ += static_cast<std::uint64_t>(got);
    read_ += static_cast<std::uint64_t>(got);
    return got;
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return read_; }

 private:
  std::shared_ptr<const FileHandle> file_;
  std::uint64_t offset_;
  std::uint64_t read_;
  FileIdentity opened_;
  ReadFailure failure_;
};

// Up to size bytes of the file from offset on; fewer at its end or when it
// cannot be read.
std::string bytesAt(const FileHandle& file, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  int error = 0;
  const std::int64_t got = readAt(file, offset, bytes.data(), bytes.size(), error);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Where the zip archive at the end of a file begins, from start on: the
// zip's end record (the last 22 bytes but its comment) gives the size and
// offset of its central directory, whose first entry gives the offset of
// the first member's local header. The offsets count from the archive's
// first byte, or from the file's when the program in front was allowed
// for (zip -A); either way each of the three records must stand where the
// one after it says. Nothing when the file does not end as a zip does (or
// is a zip64, which a program in front of it never is in practice).
std::optional<std::uint64_t> zipAfterPrefix(const FileHandle& file, std::uint64_t start,
                                            std::uint64_t size) {
  using namespace std::string_view_literals;
  constexpr std::size_t kEndRecord = 22;
  constexpr std::size_t kLongestComment = 0xFFFF;
  constexpr std::size_t kDirectoryEntry = 46;
  if (size < kEndRecord) return std::nullopt;
  const std::uint64_t tailStart =
      size > kEndRecord + kLongestComment ? size - kEndRecord - kLongestComment : 0;
  const std::string tail =
      bytesAt(file, start + tailStart, static_cast<std::size_t>(size - tailStart));
  if (tail.size() != size - tailStart) return std::nullopt;
  for (std::size_t at = tail.size() - kEndRecord + 1; at-- > 0;) {
    if (tail.compare(at, 4, "PK\x05\x06"sv) != 0) continue;
    const std::string_view record = std::string_view(tail).substr(at);
    // The comment reaches to the file's end; the archive is on one disk.
    if (littleEndian(record, 20, 2) != record.size() - kEndRecord) continue;
    if (littleEndian(record, 4, 2) != 0 || littleEndian(record, 6, 2) != 0) continue;
    if (littleEndian(record, 10, 2) == 0) return std::nullopt;  // no member
    const std::uint64_t end = tailStart + at;
    const std::uint64_t directorySize = littleEndian(record, 12, 4);
    const std::uint64_t directoryOffset = littleEndian(record, 16, 4);
    if (directorySize > end || directoryOffset > end - directorySize) return std::nullopt;
    const std::uint64_t directory = end - directorySize;
    const std::uint64_t base = directory - directoryOffset;
    const std::string entry = bytesAt(file, start + directory, kDirectoryEntry);
    if (entry.size() != kDirectoryEntry || !entry.starts_with("PK\x01\x02"sv)) return std::nullopt;
    const std::uint64_t first = base + littleEndian(entry, 42, 4);
    if (first >= directory || bytesAt(file, start + first, 4) != "PK\x03\x04"sv) {
      return std::nullopt;
    }
    return first;
  }
  return std::nullopt;
}

// A stream or an archive from its raw bytes, of which the first are
// already taken. reread gives an archive's raw bytes again from its first,
// or is empty when they cannot be had again.
InputSource fromStream(std::unique_ptr<ByteReader> raw, std::string first, bool mayBeArchive,
                       ArchiveRereader reread, const DecoderThreads& threads) {
  InputSource source;
  const ContentKind kind = recognizeContent(first);
  std::string start = first;
  std::unique_ptr<ByteReader> plain = prefixedReader(std::move(first), std::move(raw));
  if (isCompressed(kind)) {
    std::unique_ptr<Decompressor> decompressor = decompressorOf(kind, std::move(plain), threads);
    if (decompressor == nullptr) {
      source.bytes = std::make_unique<FailingReader>(
          ReadFailure{ReadFailure::Kind::Unsupported, 0, std::string(contentKindName(kind))});
      source.progress = source.bytes.get();
      return source;
    }
    start = takeFirstBytes(*decompressor, kArchiveHeader);
    source.memory = decompressor->memory();
    source.decompressor = decompressor.get();
    plain = prefixedReader(start, std::move(decompressor));
    if (reread) {
      reread = [raw = std::move(reread), kind]() -> std::unique_ptr<ByteReader> {
        return decompressorOf(kind, raw());
      };
    }
  }
  source.firstBytes = start;
  source.progress = plain.get();
  source.archiveKind = mayBeArchive ? archiveKindOf(start) : ArchiveKind::None;
  if (source.archiveKind != ArchiveKind::None) {
    source.kind = InputSource::Kind::Archive;
    source.decompressor = nullptr;
    source.archive = openArchive(std::move(plain), std::move(reread));
    source.progress = source.archive != nullptr ? nullptr : source.progress;
    if (source.archive != nullptr) source.memory += kArchiveReaderMemory;
  } else {
    source.kind = InputSource::Kind::Stream;
    source.bytes = std::move(plain);
  }
  return source;
}

}  // namespace

InputSource openSource(FileHandle file, const DecoderThreads& threads) {
  const FileIdentity identity = identifyOpenFile(file);
  // A file whose size is 0 may yet give bytes (/proc/cpuinfo): it is read
  // to its end, as a pipe is.
  if (!identity.regular || identity.size == 0) {
    // A pipe's bytes go by once: a hard link in a tar cannot be read again.
    std::unique_ptr<ByteReader> reader = fileReader(std::move(file));
    std::string first = takeFirstBytes(*reader, kArchiveHeader);
    return fromStream(std::move(reader), std::move(first), true, {}, {threads.threads, threads.memory, 0, threads.from});
  }
  // From here on the file is read by offset, to its end.
  const std::uint64_t start = currentOffset(file);
  const std::uint64_t size = identity.size > start ? identity.size - start : 0;
  moveToEnd(file);
  std::string first(kSniffedBytes, '\0');
  int error = 0;
  const std::int64_t got = readAt(file, start, first.data(), first.size(), error);
  first.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  // Where the bytes that tell the kind begin: after the program in front of
  // a self-extracting zip. Text is never looked at for that: an aux file is
  // never taken for a zip.
  std::uint64_t from = 0;
  if (got >= 0 && recognizeContent(first) == ContentKind::Binary) {
    if (const std::optional<std::uint64_t> zip = zipAfterPrefix(file, start, size)) {
      from = *zip;
      first = bytesAt(file, start + from, kSniffedBytes);
    }
  }
  const ContentKind kind = recognizeContent(first);
  if (got >= 0 && !isCompressed(kind) && archiveKindOf(first) == ArchiveKind::None) {
    InputSource source;
    source.kind = InputSource::Kind::File;
    source.file = std::move(file);
    source.start = start;
    source.size = size;
    source.opened = identity;
    source.firstBytes = std::move(first);
    return source;
  }
  // A compressed file or an archive is read front to back, after the bytes
  // already looked at; a failed read shows when the stream is read.
  auto shared = std::make_shared<const FileHandle>(std::move(file));
  const std::uint64_t taken = from + first.size();
  ArchiveRereader reread = [shared, at = start + from, identity]() -> std::unique_ptr<ByteReader> {
    return std::make_unique<FileReaderAt>(shared, at, 0, identity);
  };
  return fromStream(std::make_unique<FileReaderAt>(shared, start + taken, taken, identity),
                    std::move(first), true, std::move(reread),
                    {threads.threads, threads.memory, size > from ? size - from : 0, threads.from});
}

InputSource memberSource(std::unique_ptr<ByteReader> member) {
  std::string first = takeFirstBytes(*member, kArchiveHeader);
  return fromStream(std::move(member), std::move(first), false, {}, {});
}

}  // namespace tabrix
