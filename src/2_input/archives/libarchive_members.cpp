// Archives read with libarchive: tar and zip, compressed in any form it
// knows, from a stream (no seeking, so zip members are read by their local
// headers).
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <new>
#include <vector>

#include "input/archive_members.h"

namespace tabrix {
namespace {

// Walks an archive once, front to back. next() moves the one libarchive handle to the next wanted
// member, and memberBytes() reads from that same handle, so a member's reader is good only until
// the following next() and must not outlive this object.
class LibArchiveMembers : public ArchiveMembers {
 public:
  explicit LibArchiveMembers(std::unique_ptr<ByteReader> source)
      : source_(std::move(source)), archive_(archive_read_new()), buffer_(std::size_t{1} << 16) {
    if (archive_ == nullptr) throw std::bad_alloc();
    archive_read_support_filter_all(archive_);
    archive_read_support_format_tar(archive_);
    archive_read_support_format_gnutar(archive_);
    archive_read_support_format_zip(archive_);
    // libarchive keeps this pointer for its read callback, so the object must stay at its address.
    // A failed open does not throw: it is recorded, and next() then returns false.
    if (archive_read_open(archive_, this, nullptr, &LibArchiveMembers::readSource, nullptr) !=
        ARCHIVE_OK) {
      fail();
    }
  }
  ~LibArchiveMembers() override { archive_read_free(archive_); }
  LibArchiveMembers(const LibArchiveMembers&) = delete;
  LibArchiveMembers& operator=(const LibArchiveMembers&) = delete;

  bool next() override {
    if (failure_.kind != ReadFailure::Kind::None) return false;
    archive_entry* entry = nullptr;
    for (;;) {
      const int result = archive_read_next_header(archive_, &entry);
      if (result == ARCHIVE_EOF) return false;
      // Warnings and retries rank at or above ARCHIVE_WARN and still go on to the name check; only
      // worse results end the walk.
      if (result < ARCHIVE_WARN) {
        fail();
        return false;
      }
      const char* name = archive_entry_pathname(entry);
      // Folders, links and other names are passed over; the next header call skips their data.
      if (name != nullptr && archive_entry_filetype(entry) == AE_IFREG && isAuxMemberName(name)) {
        name_ = name;
        return true;
      }
    }
  }
  const std::string& memberName() const override { return name_; }
  std::unique_ptr<ByteReader> memberBytes() override {
    return std::make_unique<MemberReader>(*this);
  }
  const ReadFailure& failure() const override { return failure_; }
  std::uint64_t fileBytesRead() const override { return source_->fileBytesRead(); }

 private:
  // The current member's bytes, as libarchive decodes them.
  class MemberReader : public ByteReader {
   public:
    explicit MemberReader(LibArchiveMembers& archive) : archive_(archive) {}
    std::int64_t read(char* buffer, std::size_t size) override {
      // 0 marks the member's end. Every negative result, even a warning, counts as a failure here.
      const la_ssize_t got = archive_read_data(archive_.archive_, buffer, size);
      if (got >= 0) return got;
      // Recorded in the archive too, so that next() stops after a damaged member.
      archive_.fail();
      failure_ = archive_.failure_;
      return -1;
    }
    const ReadFailure& failure() const override { return failure_; }
    std::uint64_t fileBytesRead() const override { return archive_.fileBytesRead(); }

   private:
    LibArchiveMembers& archive_;
    ReadFailure failure_;
  };

  // Hands libarchive one buffer's worth, up to 65536 bytes. The buffer is filled anew at each
  // call, and a count of 0 tells libarchive that the input has ended.
  static la_ssize_t readSource(archive* handle, void* client, const void** buffer) {
    auto* self = static_cast<LibArchiveMembers*>(client);
    const std::int64_t got = self->source_->read(self->buffer_.data(), self->buffer_.size());
    if (got < 0) {
      // Kept apart so that fail() reports the source's own error instead of calling the archive
      // corrupt.
      self->sourceFailure_ = self->source_->failure();
      archive_set_error(handle, EIO, "the file could not be read");
      return -1;
    }
    *buffer = self->buffer_.data();
    return static_cast<la_ssize_t>(got);
  }

  void fail() {
    // The first failure stands; later ones, often its consequences, do not replace it.
    if (failure_.kind != ReadFailure::Kind::None) return;
    if (sourceFailure_.kind != ReadFailure::Kind::None) {
      failure_ = sourceFailure_;
      return;
    }
    const char* reason = archive_error_string(archive_);
    failure_ = {ReadFailure::Kind::Corrupt, 0, reason != nullptr ? reason : "it is damaged"};
  }

  std::unique_ptr<ByteReader> source_;
  archive* archive_;
  std::vector<char> buffer_;
  std::string name_;
  ReadFailure failure_;
  ReadFailure sourceFailure_;
};

}  // namespace

std::unique_ptr<ArchiveMembers> openArchive(std::unique_ptr<ByteReader> source) {
  return std::make_unique<LibArchiveMembers>(std::move(source));
}

}  // namespace tabrix
